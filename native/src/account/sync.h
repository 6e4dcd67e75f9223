// Settings follow the account: a sync reconciles the local settings record with
// the service's copy. Syncs never overlap (each holds the account lock for its
// whole run) and are silent: failures leave the files and the settings as they
// were.
#pragma once

namespace orlimo {

/// One whole sync (any thread but the main one); a no-op when signed out.
void sync_settings();

/// After a settings change from a page has been stored and broadcast (main
/// thread): when signed in, stamps the change time and runs a sync 800 ms
/// later. Both happen on a thread of their own, so a sync in progress never
/// holds up the main loop.
void mark_local_change();

/// The background sync: one at once, then one every 30 minutes, for the life of
/// the process.
void start_periodic_sync();

/// Wakes the background thread to end it instead of waiting out its sleep (at
/// quit).
void stop_periodic_sync();

}  // namespace orlimo
