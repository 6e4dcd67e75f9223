// Settings follow the account: a sync reconciles the local settings record with
// the service's copy. Syncs never overlap (each holds the account lock for its
// whole run) and are silent: failures leave the files and the settings as they
// were.
#pragma once

namespace orlimo {

/// One whole sync (any thread but the main one); a no-op when signed out.
void sync_settings();

/// After a settings change from a page has been stored and told (any thread): when signed in, the
/// change time is stamped and a sync runs 800 ms later, both on the sync worker, so a sync in progress
/// never holds up the caller.
void mark_local_change();

/// Starts the sync worker: the background sync at once and then every 30 minutes after the last one
/// ended, and a stamp and a delayed sync after each settings change a page made.
void start_sync_worker();

/// Tells the worker to end; never waits for a sync in progress (at quit).
void stop_sync_worker();

}  // namespace orlimo
