// The request form: built for each mode from the server's table of fields,
// filled from the mode's example, written out as TOML and checked by the
// server as the user types.
"use strict";

const Form = (() => {
  let table = null;          // {modes, sections, fields} from /api/fields
  let examples = [];         // [{mode, toml}]
  let checkTimer = null;
  let checkSerial = 0;
  let lastCheck = null;
  const form = () => document.getElementById("request-form");

  async function api(path, options) {
    const res = await Auth.call(path, options);
    const text = await res.text();
    let body = null;
    try { body = JSON.parse(text); } catch (e) { body = { error: text }; }
    return { status: res.status, body };
  }

  function postJson(path, value) {
    return api(path, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(value) });
  }

  const hexTypes = new Set(["hex integer", "hex range", "32-bit word", "word array"]);
  const toHex = (n) => "0x" + (Number(n) >>> 0).toString(16).toUpperCase();

  function field(path) { return table.fields.find((f) => f.path === path); }

  // A readWhen condition: `a.b = x`, `a.b = "x" or "y"`, `a.b other than "none"`, `... in mode m`.
  function conditionHolds(text, mode) {
    if (!text) return true;
    const m = /^([\w.-]+) (=|other than) (.+?)(?: in mode (\S+))?$/.exec(text);
    if (!m) return true;
    if (m[4] && m[4] !== mode) return true;
    const wanted = m[3].split(" or ").map((w) => w.trim().replace(/^"|"$/g, ""));
    const current = String(readField(field(m[1])));
    const hit = wanted.includes(current);
    return m[2] === "=" ? hit : !hit;
  }

  function el(tag, attrs, ...children) {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attrs || {})) {
      if (k === "class") e.className = v; else if (k === "text") e.textContent = v; else e.setAttribute(k, v);
    }
    for (const c of children) if (c) e.append(c);
    return e;
  }

  function idOf(f, suffix) { return "f-" + f.path.replace(/[^\w]/g, "_") + (suffix === undefined ? "" : "-" + suffix); }

  function numberInput(f, id, label) {
    const hex = hexTypes.has(f.type);
    const input = el("input", { type: "text", id, inputmode: hex ? "text" : "numeric", "aria-label": label || f.path });
    if (hex) input.classList.add("hex");
    return input;
  }

  function choiceOptions(f) {
    const options = f.words.map((w) => ({ value: w, label: w }));
    if (f.names) for (const n of f.names) options.push({ value: String(n.number), label: `${n.number} ${n.japanese} (${n.english})` });
    else if (f.type === "integer or word") for (let i = f.lowest; i <= f.highest; i++) options.push({ value: String(i), label: String(i) });
    return options;
  }

  function control(f) {
    const id = idOf(f);
    switch (f.type) {
      case "date": return el("input", { type: "date", id, min: "2000-01-01", max: "2099-12-31" });
      case "bool": return el("input", { type: "checkbox", id });
      case "choice":
      case "nature":
      case "type":
      case "integer or word": {
        const s = el("select", { id });
        if (!f.required && f.default === null && f.type !== "choice") s.append(el("option", { value: "", text: "—" }));
        for (const o of choiceOptions(f)) s.append(el("option", { value: o.value, text: o.label }));
        return s;
      }
      case "range":
      case "hex range":
        return el("span", { class: "pair", id }, numberInput(f, id + "-0", f.path + " first"), el("span", { text: Texts.t("pair") }),
                  numberInput(f, id + "-1", f.path + " last"));
      case "key list": {
        const box = el("span", { class: "toggles", id, role: "group", "aria-label": f.path });
        for (const k of f.keys) box.append(el("label", {}, el("input", { type: "checkbox", value: k }), el("span", { text: k })));
        return box;
      }
      case "integer array":
      case "word array": {
        const box = el("span", { class: "pair array", id });
        for (let i = 0; i < f.count; i++) box.append(numberInput(f, id + "-" + i, f.path + " " + (i + 1)));
        return box;
      }
      case "integer list": {
        if (f.highest - f.lowest < 8) {
          const box = el("span", { class: "toggles", id, role: "group", "aria-label": f.path });
          for (let i = f.lowest; i <= f.highest; i++)
            box.append(el("label", {}, el("input", { type: "checkbox", value: String(i) }), el("span", { text: String(i) })));
          return box;
        }
        return el("input", { type: "text", id, placeholder: "e.g. 7, 21, 40", "aria-label": f.path });
      }
      default: return numberInput(f, id);
    }
  }

  // Fields rarely changed from their defaults: folded under "More".
  const rarePaths = new Set(["timer0.min_hits", "keys.skip_opposite_directions", "frames.shifted_order"]);
  const isRare = (f) => f.section === "message" || rarePaths.has(f.path);

  // Controls that show their choices themselves need no list of them.
  const showsItsChoices = new Set(["bool", "choice", "nature", "type", "integer or word", "key list"]);

  // The help of a field as sentences: what it is, what it takes, when it is read.
  function helpText(f) {
    const parts = [Texts.fieldHelp(f)];
    const small = f.type === "integer list" && f.highest - f.lowest < 8;
    if (f.range && !showsItsChoices.has(f.type) && !small) parts.push(Texts.t("allowed", { range: Texts.range(f.range) }));
    if (f.readWhen) parts.push(Texts.t("readWhen", { condition: Texts.condition(f.readWhen) }));
    return parts.join(Texts.lang() === "ja" ? "" : " ");
  }

  // The value ranges of a section's IVs share one help, said once above them.
  const sharesGroupHelp = (f) => f.section === "ivs" && f.type === "range";

  function fieldRow(f) {
    const row = el("div", { class: "field", "data-path": f.path });
    const c = control(f);
    const isGroup = c.tagName === "SPAN";
    const name = Texts.fieldName(f);
    row.append(isGroup ? el("span", { class: "name", text: name, title: f.path })
                       : el("label", { for: c.id, text: name, title: f.path }), c);
    if (!sharesGroupHelp(f)) row.append(el("span", { class: "help", text: helpText(f) }));
    row.append(el("span", { class: "error", id: idOf(f, "error"), role: "alert" }));
    return row;
  }

  function sectionBox(section, fields) {
    const box = el("fieldset", { "data-section": section.name }, el("legend", { text: Texts.sectionTitle(section) }));
    const grouped = fields.filter(sharesGroupHelp);
    const join = Texts.lang() === "ja" ? "" : " ";
    if (grouped.length) box.append(el("p", { class: "help group-help", text: Texts.t("ivHelp") + join + Texts.t("allowed", { range: Texts.range(grouped[0].range) }) }));
    const rows = el("div", { class: grouped.length > 1 ? "rows compact" : "rows" });
    for (const fd of fields) rows.append(fieldRow(fd));
    box.append(rows, el("span", { class: "error section-error", role: "alert" }));
    return box;
  }

  // The mode's sections, the often changed fields first and the rare ones
  // under "More"; the values entered are kept across a rebuild.
  function build(mode, values) {
    const m = table.modes.find((x) => x.name === mode);
    const main = document.getElementById("main-fields"), rare = document.getElementById("rare-fields");
    main.replaceChildren();
    rare.replaceChildren();
    for (const sectionName of m.sections) {
      const section = table.sections.find((s) => s.name === sectionName);
      const fields = table.fields.filter((x) => x.section === sectionName);
      const often = fields.filter((x) => !isRare(x)), seldom = fields.filter(isRare);
      if (often.length) main.append(sectionBox(section, often));
      if (seldom.length) rare.append(sectionBox(section, seldom));
    }
    fill(values || m.example);
  }

  function modeFields() {
    const mode = currentMode();
    const m = table.modes.find((x) => x.name === mode);
    return table.fields.filter((f) => f.section !== "" && m.sections.includes(f.section));
  }

  // Sets a field from a value as TOML (or the field table) has it.
  function writeField(f, v) {
    const id = idOf(f);
    const e = document.getElementById(id);
    if (!e) return;
    const asText = (x) => (x === null || x === undefined ? "" : hexTypes.has(f.type) && typeof x === "number" ? toHex(x) : String(x));
    switch (f.type) {
      case "date": e.value = v || ""; break;
      case "bool": e.checked = v === true; break;
      case "choice":
      case "integer or word": e.value = v === null || v === undefined ? (e.options[0] ? e.options[0].value : "") : String(v); break;
      case "nature":
      case "type": {
        let value = v === null || v === undefined ? (f.words[0] || "") : String(v);
        if (f.names) for (const n of f.names) if (v === n.japanese || v === n.english) value = String(n.number);
        e.value = value;
        break;
      }
      case "range":
      case "hex range": {
        const pair = Array.isArray(v) ? v : v === null || v === undefined ? [null, null] : [v, v];
        document.getElementById(id + "-0").value = asText(pair[0]);
        document.getElementById(id + "-1").value = asText(pair.length > 1 ? pair[1] : pair[0]);
        break;
      }
      case "key list":
      case "integer list":
        if (e.tagName === "INPUT") { e.value = Array.isArray(v) ? v.join(", ") : ""; break; }
        for (const box of e.querySelectorAll("input")) box.checked = Array.isArray(v) && v.map(String).includes(box.value);
        break;
      case "integer array":
      case "word array":
        for (let i = 0; i < f.count; i++) document.getElementById(id + "-" + i).value = Array.isArray(v) ? asText(v[i]) : "";
        break;
      default: e.value = asText(v);
    }
  }

  // The value of a field as TOML text; "" when the field is left out.
  function readToml(f) {
    const id = idOf(f);
    const e = document.getElementById(id);
    const num = (text) => {
      const t = text.trim();
      if (t === "") return "";
      if (hexTypes.has(f.type) && /^[0-9a-fA-F]+$/.test(t) && !/^\d+$/.test(t)) return "0x" + t;
      return t;
    };
    switch (f.type) {
      case "date": return e.value;
      case "bool": return e.checked ? "true" : "false";
      case "choice": return e.value === "" ? "" : JSON.stringify(e.value);
      case "nature":
      case "type":
      case "integer or word":
        if (e.value === "") return "";
        return /^-?\d+$/.test(e.value) ? e.value : JSON.stringify(e.value);
      case "range":
      case "hex range": {
        const a = num(document.getElementById(id + "-0").value), b = num(document.getElementById(id + "-1").value);
        if (a === "" && b === "") return "";
        return `[${a || b}, ${b || a}]`;
      }
      case "key list": {
        const on = [...e.querySelectorAll("input:checked")].map((x) => JSON.stringify(x.value));
        return on.length ? `[${on.join(", ")}]` : "";
      }
      case "integer list": {
        if (e.tagName === "INPUT") {
          const parts = e.value.split(/[\s,]+/).filter((x) => x !== "");
          return parts.length ? `[${parts.join(", ")}]` : "";
        }
        const on = [...e.querySelectorAll("input:checked")].map((x) => x.value);
        return `[${on.join(", ")}]`;
      }
      case "integer array":
      case "word array": {
        const parts = [];
        for (let i = 0; i < f.count; i++) parts.push(num(document.getElementById(id + "-" + i).value));
        return parts.every((p) => p === "") ? "" : `[${parts.map((p) => p || "0").join(", ")}]`;
      }
      default: return num(e.value);
    }
  }

  // The value of a field as a condition compares it.
  function readField(f) {
    if (!f) return "";
    if (f.type === "bool") return document.getElementById(idOf(f)).checked ? "true" : "false";
    const t = readToml(f);
    return t.replace(/^"|"$/g, "");
  }

  function fill(values) {
    for (const f of modeFields()) {
      const section = values[f.section] || {};
      writeField(f, f.name in section ? section[f.name] : f.default);
    }
    refreshIdle();
  }

  function currentMode() { return document.getElementById("mode").value; }

  // Fields whose condition does not hold are greyed out and left out of the TOML.
  function refreshIdle() {
    const mode = currentMode();
    for (const f of modeFields()) {
      const row = form().querySelector(`[data-path="${CSS.escape(f.path)}"]`);
      const section = table.sections.find((s) => s.name === f.section);
      const on = conditionHolds(f.readWhen, mode) && conditionHolds(section.readWhen, mode);
      if (row) row.classList.toggle("idle", !on);
    }
    // A section none of whose fields is read goes out of sight with them.
    for (const box of form().querySelectorAll("fieldset[data-section]"))
      box.classList.toggle("idle", !box.querySelector(".field:not(.idle)"));
  }

  function toToml() {
    const mode = currentMode();
    const lines = [`mode = ${JSON.stringify(mode)}`];
    let section = null;
    for (const f of modeFields()) {
      const s = table.sections.find((x) => x.name === f.section);
      if (!conditionHolds(f.readWhen, mode) || !conditionHolds(s.readWhen, mode)) continue;
      const value = readToml(f);
      if (value === "") continue;
      if (section !== f.section) {
        lines.push("", `[${f.section}]`);
        section = f.section;
      }
      lines.push(`${f.name} = ${value}`);
    }
    return lines.join("\n") + "\n";
  }

  const $ = (id) => document.getElementById(id);

  function setMessage(id, text, kind) {
    $(id).textContent = text;
    $(id).className = "message" + (kind ? " " + kind : "");
  }

  function clearMarks() {
    for (const e of document.querySelectorAll("#new-search .error")) e.textContent = "";
    for (const e of document.querySelectorAll("#new-search .bad")) e.classList.remove("bad");
  }

  // The verdict of the last check, gone: nothing old stays beside a new one.
  function clearVerdict(text) {
    lastCheck = null;
    clearMarks();
    setMessage("check-message", text || "", "");
    $("estimate-line").textContent = "";
    $("estimate-details").hidden = true;
    $("force-box").hidden = true;
    $("start").disabled = true;
  }

  // The place of a check's field: its row, its section or the mode.
  function placeOf(name) {
    if (!name) return null;
    return document.querySelector(`#new-search [data-path="${CSS.escape(name)}"]`) ||
           document.querySelector(`#request-form [data-section="${CSS.escape(name)}"]`);
  }

  function markField(name, text) {
    const place = placeOf(name);
    const target = place && (place.querySelector(":scope > .error") || place.querySelector(".section-error"));
    if (!target) return null;
    target.textContent = text;
    place.classList.add("bad");
    if (place.closest("#more-fields")) $("more-fields").open = true;
    return place;
  }

  function overTexts(result) {
    const e = result.estimate, l = result.limits, over = [];
    if (e.seconds > l.seconds) over.push(Texts.t("takes", { time: Texts.duration(e.seconds), limit: Texts.duration(l.seconds) }));
    if (e.bytes > l.bytes) over.push(Texts.t("writes", { bytes: Texts.bytes(e.bytes), limit: Texts.bytes(l.bytes) }));
    return over;
  }

  function estimateText(e) {
    return Texts.t("estimate", {
      about: e.exact ? "" : Texts.t("about"), lines: Texts.number(Math.round(e.lines)), bytes: Texts.bytes(e.bytes),
      time: Texts.duration(e.seconds), threads: e.threads === 1 ? Texts.t("thread") : Texts.t("threads", { n: Texts.number(e.threads) }),
    });
  }

  function showCheck(result) {
    clearVerdict();
    lastCheck = result;
    if (!result.ok) {
      const place = markField(result.field, result.fieldMessage || result.message);
      const folded = place && place.closest("#more-fields");
      setMessage("check-message", place ? Texts.t(folded ? "mistakeFolded" : "mistake") : result.fieldMessage || result.message || result.error, "bad");
      return;
    }
    const e = result.estimate, s = result.size, l = result.limits;
    const over = overTexts(result);
    const limits = Texts.t("limitsText", { time: Texts.duration(l.seconds), bytes: Texts.bytes(l.bytes) });
    setMessage("check-message", over.length ? Texts.t("overLimits", { over: over.join("; ") }) : Texts.t("good", { limits }), over.length ? "bad" : "ok");
    $("estimate-line").textContent = estimateText(e);
    const rows = [["sizeSeeds", s.seeds], ["sizeUnits", s.units], ["sizeDays", s.days], ["sizeSeconds", s.secondsPerDay],
                  ["sizeKeys", s.keyCombinations], ["sizeTimer0", s.timer0Values]];
    $("estimate").tBodies[0].replaceChildren(...rows.map(([k, v]) => el("tr", {}, el("th", { text: Texts.t(k) }), el("td", { class: "n", text: Texts.number(v) }))));
    $("estimate-details").hidden = false;
    // Over the limits Start waits for the question beside it.
    $("force-box").hidden = over.length === 0;
    $("force-text").textContent = Texts.t("overQuestion");
    $("start").disabled = over.length > 0 && !$("force").checked;
  }

  async function check() {
    const serial = ++checkSerial;
    clearVerdict(Texts.t("checking"));
    lastToml = toToml();
    const r = await postJson("/api/check", { toml: lastToml });
    if (serial === checkSerial) showCheck(r.body);
  }

  let lastToml = null;  // the request of the last check started

  function scheduleCheck() {
    refreshIdle();
    // A change event after the input events of the same edit (the field
    // left for Start) changes nothing: the verdict stands and Start stays.
    if (toToml() === lastToml) return;
    setMessage("import-message", "", "");
    clearTimeout(checkTimer);
    ++checkSerial;  // a check under way is stale now
    clearVerdict(Texts.t("checking"));
    checkTimer = setTimeout(check, 400);
  }

  function downloadToml() {
    const blob = new Blob([toToml()], { type: "application/toml" });
    const a = el("a", { href: URL.createObjectURL(blob), download: currentMode() + ".toml" });
    document.body.append(a);
    a.click();
    a.remove();
  }

  // An import is read and checked by the server as `tarn check` reads it;
  // one it refuses leaves the form as it was, and says why, with the line
  // of the text the user gave.
  async function importToml(text) {
    ++checkSerial;
    clearTimeout(checkTimer);
    const r = await postJson("/api/parse", { toml: text });
    const b = r.body || {};
    if (r.status !== 200 || !b.ok) {
      const message = b.fieldMessage || b.message || b.error || "";
      setMessage("import-message", b.line ? Texts.t("notImportedLine", { line: b.line, message }) : Texts.t("notImported", { message }), "bad");
      clearVerdict(Texts.t("formKept"));
      return false;
    }
    if (!table.modes.some((m) => m.name === b.mode)) {
      setMessage("import-message", Texts.t("unknownMode", { mode: b.mode }), "bad");
      clearVerdict(Texts.t("formKept"));
      return false;
    }
    $("mode").value = b.mode;
    // Values not given take their defaults, as the reader would.
    build(b.mode, b.values);
    setMessage("import-message", Texts.t("imported"), "ok");
    check();
    return true;
  }

  async function start() {
    const force = $("force").checked;
    const r = await postJson("/api/jobs", { toml: toToml(), force });
    if (r.status === 201) {
      setMessage("check-message", Texts.t("started", { id: r.body.id }), "ok");
      $("force").checked = false;
      return r.body.id;
    }
    if (r.body && r.body.ok !== undefined) showCheck(r.body);
    if (r.body && r.body.ok && r.body.over.length) $("check-message").textContent += " " + Texts.t("overHint");
    else if (r.body && r.body.error) setMessage("check-message", Texts.t("refused", { error: r.body.error }), "bad");
    return null;
  }

  // The language switched: the form is drawn again in it, its values kept.
  function relabel() {
    if (!table) return;
    const values = currentValues();
    build(currentMode(), values);
    if (lastCheck) showCheck(lastCheck);
  }

  // The form's values as the field table has them (for a rebuild).
  function currentValues() {
    const values = {};
    for (const f of modeFields()) {
      const text = readToml(f);
      if (text === "") continue;
      (values[f.section] = values[f.section] || {})[f.name] = tomlValue(f, text);
    }
    return values;
  }

  function tomlValue(f, text) {
    if (f.type === "date") return text;
    if (f.type === "bool") return text === "true";
    try { return JSON.parse(text.replace(/0x([0-9a-fA-F]+)/g, (m, h) => String(parseInt(h, 16)))); } catch (e) { return text; }
  }

  async function init(onStarted) {
    table = (await api("/api/fields")).body;
    examples = (await api("/api/examples")).body;
    const modeSelect = $("mode");
    for (const m of table.modes) modeSelect.append(el("option", { value: m.name, text: m.name }));
    const exampleSelect = $("example");
    for (const e of examples) exampleSelect.append(el("option", { value: e.mode, text: e.mode }));
    modeSelect.addEventListener("change", () => {
      build(currentMode());
      if (examples.some((e) => e.mode === currentMode())) exampleSelect.value = currentMode();
      setMessage("import-message", "", "");
      check();
    });
    // Any example, the extra shapes too, read as an imported request.
    $("load-example").addEventListener("click", () => {
      const e = examples.find((x) => x.mode === exampleSelect.value);
      if (e) importToml(e.toml);
    });
    form().addEventListener("input", scheduleCheck);
    form().addEventListener("change", scheduleCheck);
    $("force").addEventListener("change", () => { if (lastCheck && lastCheck.ok) $("start").disabled = !$("force").checked; });
    $("download-toml").addEventListener("click", downloadToml);
    $("import-file").addEventListener("change", async (ev) => {
      const file = ev.target.files[0];
      if (file) importToml(await file.text());
      ev.target.value = "";
    });
    $("paste-toggle").addEventListener("click", () => { $("paste-box").hidden = !$("paste-box").hidden; });
    $("paste-import").addEventListener("click", () => importToml($("paste-text").value));
    $("start").addEventListener("click", async () => {
      const id = await start();
      if (id) onStarted(id);
    });
    build(table.modes[0].name);
    check();
  }

  return { init, api, postJson, el, toToml, relabel, lastCheck: () => lastCheck };
})();
