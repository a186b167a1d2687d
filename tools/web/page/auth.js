// The access token of this start, and every call to the API with it. The
// address tarn serve prints carries the token in its fragment (#token=...),
// which a browser never sends; it moves into this tab's sessionStorage
// (kept apart per origin, port included, unlike cookies) and out of the
// address bar. Calls send it in a header. What cannot carry a header (an
// EventSource, a download link) takes a single-use ticket from an
// authenticated call, just before it is opened.
"use strict";

const Auth = (() => {
  const key = "tarn-token";
  // Taken at the load and whenever the address is opened again in this tab
  // (only the fragment changes then, so the page does not reload).
  function takeToken() {
    const given = /(?:^#|&)token=([0-9a-f]+)/.exec(location.hash);
    if (!given) return;
    sessionStorage.setItem(key, given[1]);
    history.replaceState(null, "", location.pathname + location.search);
  }
  takeToken();
  window.addEventListener("hashchange", takeToken);
  const token = () => sessionStorage.getItem(key) || "";

  // Said at the top of the page when there is no token, or the server
  // refuses it (a tab kept from an earlier start of the server).
  function askForTheAddress() {
    if (document.getElementById("no-token")) return;
    const note = document.createElement("p");
    note.id = "no-token";
    note.className = "message";
    note.textContent = "Open the address that tarn serve printed: it carries the access token of this start.";
    document.body.prepend(note);
  }

  async function call(path, options) {
    const o = Object.assign({}, options || {});
    o.headers = Object.assign({}, o.headers || {}, { "X-Tarn-Token": token() });
    o.credentials = "omit";
    const response = await fetch(path, o);
    if (response.status === 401) askForTheAddress();
    return response;
  }

  // `address` with a fresh ticket for its path (a ticket names the path
  // only; a query, such as a download's filters, stays as it is).
  async function ticketed(address) {
    const q = address.indexOf("?");
    const path = q < 0 ? address : address.slice(0, q);
    const r = await call("/api/tickets", { method: "POST", headers: { "Content-Type": "application/json" },
                                           body: JSON.stringify({ path }) });
    if (!r.ok) throw new Error("no ticket for " + path + ": " + r.status);
    return address + (q < 0 ? "?" : "&") + "ticket=" + (await r.json()).ticket;
  }

  // An event stream that reconnects with a new ticket whenever it drops
  // (a ticket opens one connection only).
  function events(path, handlers) {
    async function connect() {
      let source;
      try { source = new EventSource(await ticketed(path)); } catch (e) { setTimeout(connect, 2000); return; }
      for (const [name, handle] of Object.entries(handlers)) source.addEventListener(name, handle);
      source.onerror = () => { source.close(); setTimeout(connect, 1000); };
    }
    connect();
  }

  // Links into the API (the downloads) are opened with a ticket at the click.
  document.addEventListener("click", async (e) => {
    const link = e.target.closest ? e.target.closest('a[href^="/api/"]') : null;
    if (!link || link.dataset.ticketed || e.button !== 0) return;
    e.preventDefault();
    const open = document.createElement("a");
    open.href = await ticketed(link.getAttribute("href"));
    open.download = "";
    open.dataset.ticketed = "1";
    open.hidden = true;
    document.body.append(open);
    open.click();
    open.remove();
  });

  window.addEventListener("DOMContentLoaded", () => { if (!token()) askForTheAddress(); });

  return { call, events, ticketed };
})();
