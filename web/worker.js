// The page's computing service: the module (createQuorvan, just above in the
// worker's script) answers the page's requests. It runs in a Web Worker
// started from a Blob, or on the page itself where no worker can start.
// Messages out: {type: "ready", catalogue}, {type: "progress", id, size, rows}
// while a long table computes, and {type: "answer", id, part, answer, ms}
// (part: the request's, "tables" or "curves").
function quorvanService(post) {
  let current = 0;      // the id of the request being computed
  let lastReport = 0;   // when progress was last posted
  const waiting = [];
  let module = null;

  function answer(message) {
    current = message.id;
    lastReport = performance.now();
    const start = performance.now();
    const text = module.ccall("quorvan_answer", "string", ["string"], [JSON.stringify(message.request)]);
    post({ type: "answer", id: message.id, part: message.part, answer: JSON.parse(text), ms: performance.now() - start });
  }

  createQuorvan({
    // Progress at most every 100 ms, so that a long search is seen without
    // flooding the page.
    onProgress(size, rows) {
      const now = performance.now();
      if (now - lastReport < 100) return;
      lastReport = now;
      post({ type: "progress", id: current, size, rows });
    },
  }).then((loaded) => {
    module = loaded;
    post({ type: "ready", catalogue: JSON.parse(module.ccall("quorvan_catalogue", "string", [], [])) });
    while (waiting.length) answer(waiting.shift());
  });

  return function handle(message) {
    if (module) {
      answer(message);
    } else {
      waiting.push(message);
    }
  };
}

if (typeof WorkerGlobalScope !== "undefined" && self instanceof WorkerGlobalScope) {
  const handle = quorvanService((message) => postMessage(message));
  onmessage = (event) => handle(event.data);
}
