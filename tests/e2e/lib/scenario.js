// Builds scenario.js texts for the probe fixture (fixtures/spine): a page runs a list of command calls
// in order and reports each outcome as a `result` probe.
//   calls(page, [[id, cmd, args], ...]) → script text
// Each result arrives as {probe:'result', page, id, ok, value} or {..., ok:false, error, type}, then
// one {probe:'done', page}.
export function calls(page, list) {
  return `if (PAGE === ${JSON.stringify(page)}) (async () => {
  for (const [id, cmd, args] of ${JSON.stringify(list)}) {
    try {
      const value = await api.invoke(cmd, args);
      await report('result', { id, ok: true, value });
    } catch (e) {
      await report('result', { id, ok: false, error: String(e), type: typeof e });
    }
  }
  await report('done');
})();
`;
}
