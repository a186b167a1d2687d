// The page's words in English and Japanese: labels, messages, the help of
// every field and the way numbers, sizes and durations are written. The
// language comes from the browser's, until the switch in the header
// chooses one (kept for this address in localStorage).
"use strict";

const Texts = (() => {
  const words = {
    en: {
      tagline: "searches start-up conditions for wanted random numbers, on every core of this machine",
      language: "Language",
      newSearch: "New search",
      mode: "Mode",
      example: "Example",
      loadExample: "Start from this example",
      importFile: "Import TOML…",
      pasteToml: "Paste TOML",
      pasteLabel: "TOML request to import",
      import: "Import",
      downloadToml: "Download TOML",
      more: "More: message words, prefixes, Timer0 details and other rarely changed fields",
      startBar: "Estimate and start",
      estimateDetails: "Size of the search",
      start: "Start",
      jobs: "Jobs",
      noJobs: "No jobs yet. Fill in the form and press Start.",
      restartOrder: "After a restart of the server the search that was running resumes first, before the ones queued behind it; a search you stopped stays stopped until you resume it.",
      results: "Results",
      downloadTxt: "Result file (Shift-JIS)",
      downloadCsv: "CSV of every line (UTF-8)",
      downloadFiltered: "CSV of the filtered lines",
      downloadRequest: "Request (TOML)",
      filterLegend: "Filter (over the whole file; the plots follow it)",
      dateFrom: "Date from", timeFrom: "Time from", timer0From: "Timer0 from", to: "to", from: "from",
      keysFilter: "Keys", anyKeys: "any", column: "Column", apply: "Apply", clear: "Clear",
      first: "First", previous: "Previous", next: "Next",
      plots: "Plots",
      checking: "Checking…",
      good: "The request is good and within the limits ({limits}).",
      overLimits: "The request is good but over the limits: {over}.",
      overQuestion: "Start it even so",
      overHint: "Tick “Start it even so” beside Start to run it anyway.",
      mistake: "The request has a mistake: see the field marked ✖.",
      mistakeFolded: "The request has a mistake in a field under “More”, marked ✖.",
      estimate: "{about}{lines} lines, {bytes}, {time} on {threads}.",
      about: "about ",
      limitsText: "{time} of work, {bytes} of output",
      takes: "it takes about {time}, over the limit of {limit}",
      writes: "it writes about {bytes}, over the limit of {limit}",
      thread: "1 thread", threads: "{n} threads",
      sizeSeeds: "Seeds", sizeUnits: "Work units", sizeDays: "Days", sizeSeconds: "Seconds a day",
      sizeKeys: "Key combinations", sizeTimer0: "Timer0 values",
      started: "Started job {id}.",
      imported: "Imported.",
      notImported: "Not imported: {message}",
      notImportedLine: "Not imported: line {line} of the imported text: {message}",
      formKept: "The form keeps the request it had before the import; it is checked again when you change it.",
      unknownMode: "Not imported: the mode “{mode}” is not one of this page.",
      allowed: "Allowed: {range}.",
      readWhen: "Read only when {condition}.",
      ivHelp: "The least and the greatest value accepted; the same number in both asks for exactly it.",
      pair: "to",
      jobMade: "made {when}",
      jobDays: "{from} to {to}", jobDay: "{from}",
      jobHours: "hours {from}–{to}", jobHour: "hour {from}",
      lines: "{n} lines", line: "1 line",
      left: "{time} left", speed: "{rate} seeds/s",
      dayAt: "at {day}",
      stateQueued: "queued", stateRunning: "running", stateStopping: "stopping", stateStopped: "stopped",
      stateFinished: "finished", stateFailed: "failed",
      stoppedHint: "Resume continues it from where it stopped.",
      actionStop: "Stop", actionResume: "Resume", actionOpen: "Results", actionDelete: "Delete",
      confirmDelete: "Delete job {id} with its result file? This cannot be undone.",
      refused: "The server refused that: {error}",
      indexComplete: "Index: {rows} lines, complete.",
      indexGrowing: "Index: {rows} lines so far ({pct} % of the file written).",
      tableLines: "{n} lines.", tableLine: "1 line.",
      tableMatches: "{n} of {all} lines match the filter.",
      pageText: "{first}–{last} of {n}",
      sortBy: "sort by {name}",
      plotsWhole: "The plots count every line of the file.",
      plotsFiltered: "The plots count only the {n} lines that match the filter.",
      perDay: "Lines per day", perHour: "Lines per hour of the day", perTimer0: "Lines per Timer0 value",
      perKeys: "Lines per key combination (the 20 most frequent, the rest as “others”)",
      distribution: "Distribution of {name}",
      axisDay: "day", axisHour: "hour", axisKeys: "keys", axisLines: "lines", axisValue: "value",
      others: "others", figures: "Figures", noKeys: "(none)",
      tooltipLines: "{n} lines",
      filterRefused: "The filter of {column} takes {kind}, not “{value}”.",
      kindDate: "a date such as 2013-01-02", kindTime: "a time of day such as 15:04:05",
      kindHex: "hexadecimal digits such as c79", kindText: "a text", kindNumber: "a whole number such as 30",
      plotsRefused: "No plots: {reason}",
    },
    ja: {
      tagline: "望みの乱数が出る起動条件を、このマシンのすべてのコアで探します",
      language: "言語",
      newSearch: "新しい検索",
      mode: "モード",
      example: "例",
      loadExample: "この例から始める",
      importFile: "TOML を読み込む…",
      pasteToml: "TOML を貼り付ける",
      pasteLabel: "読み込む TOML のリクエスト",
      import: "読み込む",
      downloadToml: "TOML を保存",
      more: "その他: メッセージのワード、プレフィックス、Timer0 の詳細など、あまり変えない項目",
      startBar: "見積もりと開始",
      estimateDetails: "検索の大きさ",
      start: "開始",
      jobs: "ジョブ",
      noJobs: "ジョブはまだありません。フォームを埋めて「開始」を押してください。",
      restartOrder: "サーバーを再起動すると、実行中だった検索が、後ろに並んだ検索より先に再開します。停止した検索は、再開するまで停止したままです。",
      results: "結果",
      downloadTxt: "結果ファイル (Shift-JIS)",
      downloadCsv: "全行の CSV (UTF-8)",
      downloadFiltered: "絞り込んだ行の CSV",
      downloadRequest: "リクエスト (TOML)",
      filterLegend: "絞り込み (ファイル全体が対象。グラフもこれに従います)",
      dateFrom: "日付", timeFrom: "時刻", timer0From: "Timer0", to: "から", from: "",
      keysFilter: "キー", anyKeys: "すべて", column: "列", apply: "適用", clear: "解除",
      first: "最初", previous: "前へ", next: "次へ",
      plots: "グラフ",
      checking: "確認中…",
      good: "リクエストは正しく、上限 ({limits}) の内です。",
      overLimits: "リクエストは正しいものの、上限を超えています: {over}。",
      overQuestion: "それでも開始する",
      overHint: "それでも実行するには、「開始」の横の「それでも開始する」に印を付けてください。",
      mistake: "リクエストに誤りがあります。✖ の付いた項目を見てください。",
      mistakeFolded: "「その他」の中の項目に誤りがあります (✖ の付いた項目)。",
      estimate: "{about}{lines} 行、{bytes}、{threads}で{time}。",
      about: "約 ",
      limitsText: "作業 {time}、出力 {bytes}",
      takes: "約 {time} かかり、上限の {limit} を超えます",
      writes: "約 {bytes} を書き、上限の {limit} を超えます",
      thread: "1 スレッド", threads: "{n} スレッド",
      sizeSeeds: "シード", sizeUnits: "作業単位", sizeDays: "日数", sizeSeconds: "1 日の秒数",
      sizeKeys: "キーの組み合わせ", sizeTimer0: "Timer0 の値",
      started: "ジョブ {id} を開始しました。",
      imported: "読み込みました。",
      notImported: "読み込めません: {message}",
      notImportedLine: "読み込めません: 読み込んだテキストの {line} 行目: {message}",
      formKept: "フォームは読み込み前のリクエストのままです。項目を変えると、もう一度確認します。",
      unknownMode: "読み込めません: モード「{mode}」はこのページにありません。",
      allowed: "範囲: {range}。",
      readWhen: "{condition} のときだけ使われます。",
      ivHelp: "受け入れる最小値と最大値。両方に同じ数を入れると、その値だけを探します。",
      pair: "～",
      jobMade: "{when} 作成",
      jobDays: "{from} ～ {to}", jobDay: "{from}",
      jobHours: "{from}～{to} 時", jobHour: "{from} 時",
      lines: "{n} 行", line: "1 行",
      left: "残り {time}", speed: "毎秒 {rate} シード",
      dayAt: "{day} を処理中",
      stateQueued: "待機中", stateRunning: "実行中", stateStopping: "停止中", stateStopped: "停止",
      stateFinished: "完了", stateFailed: "失敗",
      stoppedHint: "「再開」で止めたところから続けます。",
      actionStop: "停止", actionResume: "再開", actionOpen: "結果", actionDelete: "削除",
      confirmDelete: "ジョブ {id} を結果ファイルごと削除しますか? 元に戻せません。",
      refused: "サーバーが断りました: {error}",
      indexComplete: "索引: {rows} 行、完了。",
      indexGrowing: "索引: これまでに {rows} 行 (ファイルの {pct} % まで書き込み済み)。",
      tableLines: "{n} 行。", tableLine: "1 行。",
      tableMatches: "{all} 行のうち {n} 行が絞り込みに合います。",
      pageText: "{n} 行中 {first}–{last}",
      sortBy: "{name} で並べ替え",
      plotsWhole: "グラフはファイルの全行を数えています。",
      plotsFiltered: "グラフは絞り込みに合う {n} 行だけを数えています。",
      perDay: "日ごとの行数", perHour: "時間帯ごとの行数", perTimer0: "Timer0 の値ごとの行数",
      perKeys: "キーの組み合わせごとの行数 (多い順に 20 件、残りは「その他」)",
      distribution: "{name} の分布",
      axisDay: "日", axisHour: "時", axisKeys: "キー", axisLines: "行数", axisValue: "値",
      others: "その他", figures: "数値", noKeys: "(なし)",
      tooltipLines: "{n} 行",
      filterRefused: "{column} の絞り込みには{kind}を入れてください (「{value}」は使えません)。",
      kindDate: "2013-01-02 のような日付", kindTime: "15:04:05 のような時刻",
      kindHex: "c79 のような 16 進数", kindText: "文字列", kindNumber: "30 のような整数",
      plotsRefused: "グラフはありません: {reason}",
    },
  };

  // The sections' titles and the fields' help in Japanese, and the English
  // help where the form asks differently from the request file.
  const sectionsJa = {
    "": "モード", dates: "検索する日", time: "検索する時刻", keys: "押しているキー", timer0: "本体の Timer0 の値",
    message: "本体を表すワード", positions: "線形合同法の列の位置", frames: "MT19937 の列の IV フレーム",
    ivs: "望みの個体値", rare: "レアの判定の ID", "iv-pid": "モード iv-pid の性格値", window: "モード window のワード",
    pattern: "モード pattern のパターン", shuffle: "モード shuffle の抽選", "lcg-iv": "モード lcg-iv の性格とレアの判定",
    inheritance: "モード inheritance の親と規則",
  };
  // The fields' names in Japanese; the English page shows the request
  // file's own names, which a label's tooltip gives in both.
  const namesJa = {
    "mode": "モード", "dates.from": "開始日", "dates.to": "終了日", "time.hours": "時", "time.minutes": "分",
    "time.seconds": "秒", "keys.search": "キーも調べる", "keys.allowed": "押してよいキー", "keys.forbidden": "押さないキー",
    "keys.skip_opposite_directions": "逆方向の同時押しを省く", "timer0.range": "範囲", "timer0.min_hits": "最少ヒット数",
    "message.prefix": "前置ワード", "message.prefix_words": "前置ワードの値", "message.prefix_base": "前置ワードの基準",
    "message.word5_high": "ワード 5 の上位", "message.word6": "ワード 6", "message.word7": "ワード 7",
    "message.afternoon_flag": "午後のフラグ", "positions.range": "範囲", "frames.range": "範囲",
    "frames.shifted_order": "ずらした順", "ivs.hidden_power": "めざパのタイプ", "ivs.hidden_power_min": "めざパの最小威力",
    "rare.id_a": "ID", "iv-pid.rule": "規則", "iv-pid.nature": "性格", "iv-pid.top_bit_rule": "最上位ビットの規則",
    "window.band": "帯", "window.threshold": "しきい値", "window.groups": "グループ", "pattern.variant": "種類",
    "shuffle.wanted": "欲しい番号", "shuffle.run": "連続数", "lcg-iv.nature_offset": "性格のずれ", "lcg-iv.nature": "性格",
    "lcg-iv.rare_test": "レアの判定", "lcg-iv.id_a": "ID", "inheritance.first_parent": "1 番目の親",
    "inheritance.second_parent": "2 番目の親", "inheritance.nature": "性格", "inheritance.ability": "特性",
    "inheritance.gender": "性別", "inheritance.variant": "種類", "inheritance.rare": "レア",
  };
  const helpJa = {
    "mode": "実行する検索。",
    "dates.from": "検索する最初の日。",
    "dates.to": "検索する最後の日 (その日も含みます)。空なら最初の日だけ。",
    "time.hours": "検索する時。",
    "time.minutes": "各時の中で検索する分。",
    "time.seconds": "各分の中で検索する秒。",
    "keys.search": "押しているキーの組み合わせも順に調べます。印がなければ、キーは押していないものとします。",
    "keys.allowed": "押してもよいキー。ほかのキーは押しません。",
    "keys.forbidden": "押さないキー。ほかのキーは押してもかまいません。",
    "keys.skip_opposite_directions": "右と左、上と下を同時に押す組み合わせと、Select・Start・R・L の 4 つすべてを押す組み合わせも省きます。",
    "timer0.range": "検索する本体の Timer0 の値 (16 進数)。",
    "timer0.min_hits": "ひとつのキーの組み合わせ (1 秒、押しているキーの 1 組、すべての Timer0 の値) の行は、その Timer0 の値のうち少なくともこの数が行を出したときだけ残します。",
    "message.prefix": "メッセージの先頭 5 ワード: 組み込みの set-0・set-1、組み込みの基底から作る base-0x02215F10・base-0x02215F30、prefix_base から作る base、prefix_words をそのまま使う words。",
    "message.prefix_words": "先頭の 5 ワード。prefix が words のときに必要です。",
    "message.prefix_base": "基底 b。prefix が base のときに必要です。ワードは b, b + 0xFC, b + 0xFC, b + 0x148, b + 0x148 になります。",
    "message.word5_high": "メッセージのワード 5 の上位半分。下位半分は Timer0 です。",
    "message.word6": "メッセージのワード 6。",
    "message.word7": "メッセージのワード 7。",
    "message.afternoon_flag": "12 時から 23 時に午後のフラグを立てます。",
    "positions.range": "各シードで調べる位置。位置が何を指すかはモードごとに決まります。",
    "frames.range": "各シードで調べる IV フレーム。",
    "frames.shifted_order": "フレームの次の出力から、H, A, B, D, S, C の順に値を切り出します。",
    "ivs.hidden_power": "望みのめざめるパワーのタイプ: any (どれでも)、タイプの番号またはその名前。",
    "ivs.hidden_power_min": "受け入れるめざめるパワーの威力の最小値。",
    "rare.id_a": "1 つ目の ID。", "rare.id_b": "2 つ目の ID。",
    "iv-pid.rule": "x から v を作る方法: minus-one は v = x − 1 (0 は 0 のまま)、word は v = x、bit-flip は x のビット 16 を反転しビット 31 を x のビット 0 にします。",
    "iv-pid.nature": "word または bit-flip のときだけ: 次のワード U(m + 1) の性格がこれでなければなりません。",
    "iv-pid.top_bit_rule": "判定の前に、v のビット 31 を (v XOR id_a XOR id_b) のビット 0 にします。",
    "window.band": "3 つ目のワードの帯: 0: 0 %、1: 1–4、2: 5–19、3: 20、4: 21–24、5: 25–34、6: 35–59、7: 60、8: 61–64、9: 65–74、10: 75–99 パーセント。",
    "window.threshold": "4 つ目のワードが 5、10、30、60 パーセント未満であること。",
    "window.groups": "2 つ目のワードで受け入れるグループ。",
    "pattern.variant": "パターン。",
    "shuffle.wanted": "順序を問わず引かれなければならない数。空ならどの位置も合います。",
    "shuffle.run": "行を書くまでに、合う位置の前に続かなければならない合う位置の数。",
    "lcg-iv.nature_offset": "p から性格のワードまでの距離。p + nature_offset は 0 未満になってはいけません。",
    "lcg-iv.nature": "望みの性格。",
    "lcg-iv.rare_test": "判定する性格値: none (しない)、low-byte-scaled は U(p + 8) の下位バイトを floor(U(p + 9) × 126 / 2³²) に置き換えたもの、word は U(p + 8)。",
    "lcg-iv.id_a": "そのレアの判定の 1 つ目の ID。", "lcg-iv.id_b": "そのレアの判定の 2 つ目の ID。",
    "inheritance.first_parent": "1 匹目の親の H, A, B, C, D, S。",
    "inheritance.second_parent": "2 匹目の親の H, A, B, C, D, S。",
    "inheritance.nature": "性格の規則: any、top-bit、または U(p) の性格。",
    "inheritance.ability": "望みの特性の枠、または variant 2 のしきい値の判定。",
    "inheritance.gender": "性別のバイト b: 31、64、127、191 以上、または 191、127、64、31 未満。",
    "inheritance.variant": "ワードの並び。",
    "inheritance.rare": "[rare] のレアの判定も行います。",
  };
  const helpEn = {
    "keys.search": "Walk the combinations of held keys. Unticked, no key is held.",
    "message.prefix": "The five leading message words: the built-in sets set-0 and set-1, base-0x02215F10 and base-0x02215F30 derived from built-in bases, base derived from prefix_base, or words, prefix_words as given.",
    "dates.to": "Last day searched, included. Empty: the first day only.",
  };

  let lang = "en";

  function choose() {
    let stored = null;
    try { stored = localStorage.getItem("tarn-lang"); } catch (e) { /* storage may be off */ }
    const browser = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
    lang = stored === "ja" || stored === "en" ? stored : /^ja\b/i.test(browser) ? "ja" : "en";
  }

  function t(key, values) {
    const text = (words[lang] && words[lang][key]) ?? words.en[key] ?? key;
    return text.replace(/\{(\w+)\}/g, (m, name) => (values && name in values ? String(values[name]) : m));
  }

  const locale = () => (lang === "ja" ? "ja-JP" : "en-US");
  const number = (n) => Number(n).toLocaleString(locale());

  function bytes(n) {
    const units = ["B", "kB", "MB", "GB", "TB", "PB"];
    let v = Number(n), u = 0;
    while (v >= 1000 && u < units.length - 1) { v /= 1000; u++; }
    return (u === 0 ? number(v) : v.toFixed(1)) + " " + units[u];
  }

  function duration(s) {
    if (s === null || s === undefined || !isFinite(s)) return "";
    const ja = lang === "ja";
    const part = (n, en, jp) => number(Math.floor(n)) + " " + (ja ? jp : en);
    // The larger unit, then the next one unless it is 0.
    const two = (big, bigEn, bigJa, small, smallEn, smallJa) =>
      part(big, bigEn, bigJa) + (Math.floor(small) ? " " + part(small, smallEn, smallJa) : "");
    if (s < 1) return ja ? "1 秒未満" : "under a second";
    if (s < 60) return part(s, "s", "秒");
    if (s < 3600) return two(s / 60, "min", "分", s % 60, "s", "秒");
    if (s < 86400) return two(s / 3600, "h", "時間", (s % 3600) / 60, "min", "分");
    if (s < 86400 * 365) return two(s / 86400, "d", "日", (s % 86400) / 3600, "h", "時間");
    return (ja ? "約 " : "about ") + part(s / (86400 * 365.25), "years", "年");
  }

  function rate(r) {
    if (!r) return "";
    return r >= 1e6 ? (r / 1e6).toFixed(2) + " M" : r >= 1e3 ? (r / 1e3).toFixed(1) + " k" : r.toFixed(0);
  }

  // "0 to 23", "5 numbers, each 0 to 0xFFFFFFFF (or its signed value)" in the page's language.
  function range(text) {
    const plain = text.replace(/`/g, "");
    if (lang !== "ja") return plain;
    return plain.replace(/(\d+) numbers, each /, "$1 個の数、それぞれ ").replace(/up to (\d+) different numbers, /, "最大 $1 個の異なる数、")
      .replace(/ \(or its signed value\)/, " (符号付きの値も可)").replace(/ \(617 with shifted_order\)/, " (shifted_order では 617)")
      .replace(/ or a type name/, " またはタイプ名").replace(/ or a nature name/, " または性格の名前")
      .replace(/ positions, less than the length of positions.range/, " 個 (positions.range の長さ未満)")
      .replace(/ to /g, " ～ ").replace(/ or /g, " または ");
  }

  // A condition "keys.search = true", "a = "x" or "y"", "... in mode m".
  function condition(text) {
    const plain = text.replace(/`/g, "");
    if (lang !== "ja") return plain;
    return plain.replace(/ in mode (\S+)$/, " (モード $1)").replace(/ other than /, " が次以外: ").replace(/ or /g, " または ");
  }

  function sentence(text) {
    const s = text.replace(/`/g, "").trim();
    if (!s) return "";
    const cap = s[0].toUpperCase() + s.slice(1);
    return /[.!?。]$/.test(cap) ? cap : cap + ".";
  }

  function fieldHelp(f) {
    if (lang === "ja") return helpJa[f.path] || sentence(f.help);
    return helpEn[f.path] || sentence(f.help);
  }

  function fieldName(f) { return lang === "ja" ? namesJa[f.path] || f.name : f.name; }
  function sectionTitle(s) { return lang === "ja" ? sectionsJa[s.name] || s.title : sentence(s.title).replace(/\.$/, ""); }

  // Every element with data-t gets its text, data-t-label its aria-label.
  function apply(root) {
    const scope = root || document;
    for (const e of scope.querySelectorAll("[data-t]")) e.textContent = t(e.dataset.t);
    for (const e of scope.querySelectorAll("[data-t-label]")) e.setAttribute("aria-label", t(e.dataset.tLabel));
    document.documentElement.lang = lang;
  }

  function set(value) {
    lang = value === "ja" ? "ja" : "en";
    try { localStorage.setItem("tarn-lang", lang); } catch (e) { /* storage may be off */ }
    apply();
  }

  choose();
  return { t, lang: () => lang, set, apply, number, bytes, duration, rate, range, condition, fieldHelp, fieldName, sectionTitle, sentence };
})();
