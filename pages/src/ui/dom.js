// Helpers every view shares: escaping for markup built as text, and copying to the clipboard.

const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

/** Text of any value, safe inside element content and quoted attributes; null and undefined give "". */
export function esc(value) {
  if (value === null || value === undefined) return '';
  return String(value).replace(/[&<>"']/g, (c) => ENTITIES[c]);
}

/**
 * Puts `text` on the clipboard; resolves true when it got there. On the desktop the page-global copy hook
 * (which asks the native core) is the only way: when it is set, its answer is final. Elsewhere the async
 * clipboard is tried first, then a hidden textarea and the "copy" editing command.
 * `root` is the document, or the shadow root the caller lives in (so the textarea can be selected there).
 */
export async function copyText(text, root = globalThis.document) {
  const hook = globalThis.__ORLIMO_COPY__;
  if (typeof hook === 'function') {
    try {
      return (await hook(String(text))) === true;
    } catch {
      return false;
    }
  }
  try {
    await globalThis.navigator.clipboard.writeText(String(text));
    return true;
  } catch {
    return copyThroughTextarea(String(text), root);
  }
}

function copyThroughTextarea(text, root) {
  const doc = root.ownerDocument || root;
  const ta = doc.createElement('textarea');
  ta.value = text;
  ta.readOnly = true;
  ta.setAttribute('style', 'position:fixed;top:-1000px;opacity:0');
  // A shadow root has no body: the textarea goes into the root itself so its selection is the root's.
  const parent = root.body || (root.nodeType === 9 ? root.documentElement : root);
  parent.appendChild(ta);
  try {
    ta.select();
    return doc.execCommand('copy') === true;
  } catch {
    return false;
  } finally {
    ta.remove();
  }
}
