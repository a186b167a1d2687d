#include "web/api_routes.hpp"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>
#include <toml++/toml.h>
#include <vector>

#include "common/utf8_path.hpp"
#include "engine/journal.hpp"
#include "engine/result_reader.hpp"
#include "engine/result_table.hpp"
#include "request/request_fields.hpp"
#include "web/filtered_csv.hpp"
#include "web/page_assets.hpp"
#include "web/request_api.hpp"
#include "web/result_query.hpp"

namespace tarn_web {
namespace fs = std::filesystem;
using nlohmann::json;

std::shared_ptr<ResultIndex> ApiContext::index(const JobInfo& job) {
    std::lock_guard lock(indexMutex);
    auto& slot = indexes[job.id];
    if (!slot) slot = std::make_shared<ResultIndex>(store.paths(job));
    return slot;
}

std::shared_ptr<std::mutex> ApiContext::csvLock(const std::string& id) {
    std::lock_guard lock(indexMutex);
    auto& slot = csvLocks[id];
    if (!slot) slot = std::make_shared<std::mutex>();
    return slot;
}

void ApiContext::dropIndex(const std::string& id) {
    std::shared_ptr<ResultIndex> gone;
    {
        std::lock_guard lock(indexMutex);
        csvLocks.erase(id);
        const auto it = indexes.find(id);
        if (it == indexes.end()) return;
        gone = std::move(it->second);
        indexes.erase(it);
    }
    // The builder stops when the last query holding it ends.
}

namespace {

constexpr std::chrono::milliseconds kEventSpacing{250};  // at most four updates a second
constexpr std::chrono::milliseconds kKeepAlive{5000};
constexpr int kCheckSampleMs = 300;

void sendJson(HttpResponse& res, const json& value, int status = 200) {
    res.status = status;
    res.setHeader("Cache-Control", "no-store");
    res.setContent(value.dump(), "application/json; charset=utf-8");
}

void sendError(HttpResponse& res, int status, const std::string& message) {
    sendJson(res, {{"error", message}}, status);
}

// The JSON body of a request, or nullopt after answering 400.
std::optional<json> jsonBody(const HttpRequest& req, HttpResponse& res) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "the body is not a JSON object");
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> stringField(const json& body, const char* name, HttpResponse& res) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string()) {
        sendError(res, 400, std::string("\"") + name + "\" must be a string");
        return std::nullopt;
    }
    return it->get<std::string>();
}

// The job named by the path, or nullopt after answering 404.
std::optional<JobInfo> jobOf(ApiContext& c, const HttpRequest& req, HttpResponse& res) {
    const std::string id = req.matches[1];
    auto job = isJobId(id) ? c.store.find(id) : std::nullopt;
    if (!job) sendError(res, 404, "no such job");
    return job;
}

void answerAction(ApiContext& c, JobAction action, HttpResponse& res) {
    if (action == JobAction::NotFound) return sendError(res, 404, "no such job");
    if (action == JobAction::NotNow) return sendError(res, 409, "the job is not in a state for that");
    c.queue.publish();
    sendJson(res, {{"ok", true}});
}

// Streams the first `size` bytes of `path` as a download. A file that
// turns out shorter ends the body short, which closes the connection.
void sendFile(HttpResponse& res, const fs::path& path, uint64_t size, const std::string& type,
              const std::string& filename) {
    res.setHeader("Content-Disposition", "attachment; filename=\"" + filename + "\"");
    res.setHeader("Cache-Control", "no-store");
    res.contentType = type;
    res.streamLength = size;
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    res.stream = [file, size](BodySink& sink) {
        std::vector<char> buffer(64 * 1024);
        for (uint64_t at = 0; at < size;) {
            const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - at));
            if (!file->read(buffer.data(), static_cast<std::streamsize>(n))) return;
            if (!sink.write({buffer.data(), n})) return;
            at += n;
        }
    };
}

// How much of a job's result file is whole: all of a file that is not
// being written, else up to the last checkpoint.
uint64_t wholeBytes(const JobInfo& job, const JobPaths& p) {
    std::error_code ec;
    const uint64_t size = fs::exists(p.result, ec) ? fs::file_size(p.result, ec) : 0;
    if (job.state != JobState::Running && job.state != JobState::Stopping) return size;
    try {
        const auto journal = tarn_engine::readJournal(tarn_tools::utf8String(p.journal));
        return journal ? std::min(size, journal->last().fileLength) : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

json columnsJson(const std::vector<ResultColumn>& columns) {
    json list = json::array();
    for (const auto& c : columns)
        list.push_back({{"ja", c.japanese},
                        {"en", c.english},
                        {"kind", c.kind == ColumnKind::Text ? "text" : c.kind == ColumnKind::Hex ? "hex" : "number"},
                        {"distribution", c.distribution}});
    return list;
}

json progressJson(const IndexProgress& p) {
    return {{"indexedBytes", p.indexedBytes}, {"stableBytes", p.stableBytes}, {"fileBytes", p.fileBytes},
            {"rows", p.rows}, {"complete", p.complete}};
}

// A filter bound as the page sends it: a number, or a string of the
// column's own form ("2013-01-02", "15:04:05", hex "c79").
std::optional<uint64_t> boundOf(const json& v, const std::string& column, ColumnKind kind) {
    if (v.is_number_unsigned()) return v.get<uint64_t>();
    if (v.is_number_integer()) return v.get<int64_t>() < 0 ? std::nullopt : std::optional<uint64_t>(v.get<int64_t>());
    if (!v.is_string()) return std::nullopt;
    std::string s = v.get<std::string>();
    if (column == "date" || column == "time") {
        std::string digits;
        for (const char ch : s)
            if (ch >= '0' && ch <= '9') digits += ch;
            else if (ch != '-' && ch != ':') return std::nullopt;
        if (digits.size() != (column == "date" ? 8u : 6u)) return std::nullopt;
        return numericKey(ColumnKind::Number, digits);
    }
    if (s.rfind("0x", 0) == 0 || s.rfind("0X", 0) == 0) s.erase(0, 2);
    return numericKey(kind, s);
}

// What a column's filter bounds are written as, for a message.
std::string kindText(const std::string& name, ColumnKind kind) {
    if (name == "date") return "a date such as 2013-01-02";
    if (name == "time") return "a time of day such as 15:04:05";
    if (kind == ColumnKind::Hex) return "hexadecimal digits such as c79";
    if (kind == ColumnKind::Text) return "a text";
    return "a whole number such as 30";
}

std::string kindName(const std::string& name, ColumnKind kind) {
    if (!name.empty()) return name;
    return kind == ColumnKind::Hex ? "hex" : kind == ColumnKind::Text ? "text" : "number";
}

// The column a query names: "date", "time" or a column number; its key
// column, with its kind and its name for messages.
struct NamedColumn {
    std::size_t key = 0;
    ColumnKind kind = ColumnKind::Number;
    std::string name;   // "date", "time" or ""
    std::string label;  // as the table heads it
};

std::optional<NamedColumn> columnOf(const json& column, const ResultIndex& index,
                                    const std::vector<ResultColumn>& columns, bool english) {
    if (column.is_string()) {
        const std::string name = column.get<std::string>();
        if (name == "date") return NamedColumn{index.keyOf(ExtraKey::Date), ColumnKind::Number, name, english ? "date" : "日付"};
        if (name == "time") return NamedColumn{index.keyOf(ExtraKey::Time), ColumnKind::Number, name, english ? "time" : "時刻"};
        return std::nullopt;
    }
    if (!column.is_number_unsigned() || column.get<uint64_t>() >= columns.size()) return std::nullopt;
    const auto i = column.get<std::size_t>();
    return NamedColumn{i, columns[i].kind, "", english ? columns[i].english : columns[i].japanese};
}

// The filters of a query; nullopt after answering 400. A bound not of its
// column's kind is named with the column and the form it takes.
std::optional<std::vector<KeyFilter>> parseFilters(const json& filters, const ResultIndex& index,
                                                   const std::vector<ResultColumn>& columns, bool english,
                                                   HttpResponse& res) {
    if (!filters.is_array() || filters.size() > 64) return sendError(res, 400, "\"filters\" is a list"), std::nullopt;
    std::vector<KeyFilter> out;
    for (const auto& f : filters) {
        if (!f.is_object()) return sendError(res, 400, "a filter is an object"), std::nullopt;
        const auto c = columnOf(f.value("column", json()), index, columns, english);
        if (!c) return sendError(res, 400, "a filter names no column"), std::nullopt;
        const auto refuse = [&](const json& v) {
            const std::string value = v.is_string() ? v.get<std::string>() : v.dump();
            // The parts apart as well, for a page in another language.
            sendJson(res,
                     {{"error", "the filter of " + c->label + " takes " + kindText(c->name, c->kind) + ", not \"" +
                                    value + "\""},
                      {"column", c->label},
                      {"expects", kindName(c->name, c->kind)},
                      {"value", value}},
                     400);
            return std::nullopt;
        };
        KeyFilter filter{c->key, 0, UINT64_MAX};
        if (f.contains("equals")) {
            const json& v = f["equals"];
            if (c->kind == ColumnKind::Text) {
                if (!v.is_string()) return refuse(v);
                const auto id = index.textId(v.get<std::string>());
                // A text no line holds matches nothing: an empty range.
                filter.min = id.value_or(UINT64_MAX);
                filter.max = id.value_or(0);
            } else {
                const auto b = boundOf(v, c->name, c->kind);
                if (!b) return refuse(v);
                filter.min = filter.max = *b;
            }
        }
        for (const char* side : {"min", "max"}) {
            if (!f.contains(side) || f[side].is_null() || (f[side].is_string() && f[side].get<std::string>().empty()))
                continue;
            const auto b = boundOf(f[side], c->name, c->kind);
            if (!b) return refuse(f[side]);
            (std::string(side) == "min" ? filter.min : filter.max) = *b;
        }
        out.push_back(filter);
    }
    return out;
}

// The query of a table request; false after answering 400.
bool parseQuery(const json& body, const ResultIndex& index, const std::vector<ResultColumn>& columns,
                bool english, ResultQuery& q, HttpResponse& res) {
    q.offset = body.value("offset", uint64_t{0});
    q.limit = body.value("limit", uint64_t{100});
    if (body.contains("sort") && !body["sort"].is_null()) {
        const auto c = columnOf(body["sort"], index, columns, english);
        if (!c) return sendError(res, 400, "\"sort\" names no column"), false;
        q.sortKey = c->key;
        q.sortAsText = c->kind == ColumnKind::Text;
        q.descending = body.value("descending", false);
    }
    auto filters = parseFilters(body.value("filters", json::array()), index, columns, english, res);
    if (!filters) return false;
    q.filters = std::move(*filters);
    return true;
}

// The filters of a download or plot address: ?filters=[...] as JSON.
std::optional<std::vector<KeyFilter>> filtersOfParams(const HttpRequest& req, const ResultIndex& index,
                                                      const std::vector<ResultColumn>& columns, HttpResponse& res) {
    if (!req.hasParam("filters")) return std::vector<KeyFilter>{};
    const json filters = json::parse(req.param("filters"), nullptr, false);
    if (filters.is_discarded()) return sendError(res, 400, "\"filters\" is not JSON"), std::nullopt;
    return parseFilters(filters, index, columns, req.param("lang") == "en", res);
}

// The index of a job, given its first lines a moment on first use.
std::shared_ptr<ResultIndex> readyIndex(ApiContext& c, const JobInfo& job) {
    const auto index = c.index(job);
    for (int i = 0; i < 20 && index->progress().rows == 0 && !index->progress().complete; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    return index;
}

void addPage(HttpRouter& router) {
    // The page holds no secret and opens without the token: the address
    // printed at the start carries it in the fragment (#token=...), which
    // the browser never sends, and the page keeps it from there.
    router.get("/", [](const HttpRequest&, HttpResponse& res) {
        for (const auto& a : pageAssets())
            if (a.name == "index.html") {
                res.setHeader("Cache-Control", "no-store");
                res.setContent(std::string(a.bytes), std::string(a.contentType));
            }
    });
    router.get("/favicon.ico", [](const HttpRequest&, HttpResponse& res) { res.status = 204; });
    router.get(R"(/page/([a-z]+\.(js|css)))", [](const HttpRequest& req, HttpResponse& res) {
        for (const auto& a : pageAssets())
            if (a.name == req.matches[1]) return res.setContent(std::string(a.bytes), std::string(a.contentType));
        sendError(res, 404, "no such file");
    });
}

void addRequestRoutes(HttpRouter& router, ApiContext& c) {
    router.get("/api/fields", [](const HttpRequest&, HttpResponse& res) {
        static const std::string fields = tarn_request::requestFieldsJson();
        res.setHeader("Cache-Control", "no-store");
        res.setContent(fields, "application/json; charset=utf-8");
    });
    router.get("/api/examples", [](const HttpRequest&, HttpResponse& res) { sendJson(res, examplesJson()); });
    router.post("/api/check", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto toml = stringField(*body, "toml", res);
        if (!toml) return;
        sendJson(res, checkRequestText(*toml, c.threads, c.limits, kCheckSampleMs));
    });
    // A ticket for one GET the page cannot add the token to: the event
    // stream, or a download of one job's file.
    router.post("/api/tickets", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto path = stringField(*body, "path", res);
        if (!path) return;
        static const std::regex ticketed(R"(/api/events|/api/jobs/[0-9a-f]{16}/(result\.txt|result\.csv|rows\.csv|request\.toml))");
        if (!std::regex_match(*path, ticketed)) return sendError(res, 400, "no ticket is given for that path");
        sendJson(res, {{"ticket", c.tickets.issue(*path)},
                       {"seconds", std::chrono::duration_cast<std::chrono::seconds>(kTicketLifetime).count()}});
    });
    router.post("/api/parse", [](const HttpRequest& req, HttpResponse& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto toml = stringField(*body, "toml", res);
        if (!toml) return;
        const json values = importRequestText(*toml);
        sendJson(res, values, values["ok"].get<bool>() ? 200 : 422);
    });
}

void addJobRoutes(HttpRouter& router, ApiContext& c) {
    router.get("/api/jobs", [&c](const HttpRequest&, HttpResponse& res) {
        uint64_t seen = 0;
        res.setHeader("Cache-Control", "no-store");
        res.setContent(c.feed.waitNewer(seen, std::chrono::milliseconds(0)), "application/json; charset=utf-8");
    });
    router.post("/api/jobs", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto toml = stringField(*body, "toml", res);
        if (!toml) return;
        const json force = body->value("force", json(false));
        if (!force.is_boolean()) return sendError(res, 400, "\"force\" must be true or false");
        // Checked again here, whatever the page showed.
        const json check = checkRequestText(*toml, c.threads, c.limits, 100);
        if (!check["ok"].get<bool>()) return sendJson(res, check, 422);
        if (!check["over"].empty() && !force.get<bool>()) return sendJson(res, check, 422);
        const JobInfo job = c.queue.submit(*toml, check["mode"].get<std::string>());
        sendJson(res, {{"id", job.id}}, 201);
    });
    router.post(R"(/api/jobs/([^/]+)/stop)", [&c](const HttpRequest& req, HttpResponse& res) {
        answerAction(c, c.queue.stop(req.matches[1]), res);
    });
    router.post(R"(/api/jobs/([^/]+)/resume)", [&c](const HttpRequest& req, HttpResponse& res) {
        const std::string id = req.matches[1];
        answerAction(c, c.queue.resume(id), res);
    });
    router.del(R"(/api/jobs/([^/]+))", [&c](const HttpRequest& req, HttpResponse& res) {
        const std::string id = req.matches[1];
        if (!isJobId(id)) return sendError(res, 404, "no such job");
        c.dropIndex(id);
        answerAction(c, c.queue.remove(id), res);
    });
    router.get(R"(/api/jobs/([^/]+)/request\.toml)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const JobPaths p = c.store.paths(*job);
        sendFile(res, p.request, fs::file_size(p.request), "application/toml; charset=utf-8", "tarn-" + job->id + ".toml");
    });
    // The request of a job as the form reads it, for the job list's summary.
    router.get(R"(/api/jobs/([^/]+)/request\.json)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        std::ifstream in(c.store.paths(*job).request, std::ios::binary);
        const std::string toml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        sendJson(res, importRequestText(toml));
    });
    router.get(R"(/api/jobs/([^/]+)/result\.txt)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const JobPaths p = c.store.paths(*job);
        if (!fs::exists(p.result)) return sendError(res, 404, "the job has no result file yet");
        sendFile(res, p.result, wholeBytes(*job, p), "text/plain; charset=Shift_JIS", "tarn-" + job->id + ".txt");
    });
    router.get(R"(/api/jobs/([^/]+)/result\.csv)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        if (job->state == JobState::Running || job->state == JobState::Stopping)
            return sendError(res, 409, "the CSV is made when the search ends or stops");
        const JobPaths p = c.store.paths(*job);
        if (!fs::exists(p.result)) return sendError(res, 404, "the job has no result file yet");
        // The job writes its CSV (with a byte order mark, for spreadsheets)
        // when it ends or stops; one made before the file last changed, or
        // none (a server killed mid-search), is made again.
        const auto made = c.csvLock(job->id);
        std::lock_guard lock(*made);
        std::error_code ec;
        if (!fs::exists(p.csv) || fs::last_write_time(p.csv, ec) < fs::last_write_time(p.result, ec)) {
            tarn_engine::CsvOptions options;
            options.bom = true;
            // Whole or not at all: written beside it, synced and renamed.
            tarn_engine::writeCsvFile(tarn_tools::utf8String(p.result), tarn_tools::utf8String(p.csv), options);
        }
        // Opened while the lock is held: a CSV made later replaces the
        // name, not the file being sent.
        sendFile(res, p.csv, fs::file_size(p.csv), "text/csv; charset=utf-8", "tarn-" + job->id + ".csv");
    });
}

void addResultRoutes(HttpRouter& router, ApiContext& c) {
    router.post(R"(/api/jobs/([^/]+)/table)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const auto body = jsonBody(req, res);
        if (!body) return;
        const json english = body->value("english", json(false));
        if (!english.is_boolean()) return sendError(res, 400, "\"english\" must be true or false");
        // On first use the builder needs a moment for the first lines: the
        // first page of any file comes as soon as they are in.
        const auto index = readyIndex(c, *job);
        const auto columns = index->columns();
        ResultQuery q;
        if (!parseQuery(*body, *index, columns, english.get<bool>(), q, res)) return;
        try {
            const ResultPage page = runQuery(*index, q);
            json rows = json::array();
            for (const uint64_t r : page.rowIds) {
                std::vector<std::string> fields = tarn_engine::decodedFields(index->line(r));
                if (english.get<bool>())
                    for (std::size_t i = 0; i < fields.size() && i < columns.size(); ++i)
                        fields[i] = columns[i].englishCell(fields[i]);
                rows.push_back({{"row", r}, {"fields", fields}});
            }
            sendJson(res, {{"columns", columnsJson(columns)},
                           {"rows", rows},
                           {"matches", page.matches},
                           {"indexedRows", page.rows},
                           {"index", progressJson(index->progress())}});
        } catch (const std::invalid_argument& e) {
            sendError(res, 400, e.what());
        }
    });
    router.get(R"(/api/jobs/([^/]+)/rows\.csv)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const auto index = readyIndex(c, *job);
        const auto columns = index->columns();
        const auto filters = filtersOfParams(req, *index, columns, res);
        if (!filters) return;
        const bool english = req.param("lang") == "en";
        res.setHeader("Content-Disposition", "attachment; filename=\"tarn-" + job->id + "-filtered.csv\"");
        res.setHeader("Cache-Control", "no-store");
        res.contentType = "text/csv; charset=utf-8";
        // The rows indexed when the download starts that pass the filters.
        const uint64_t rows = index->progress().rows;
        res.stream = [index, filters = *filters, english, rows](BodySink& sink) {
            writeFilteredCsv(*index, filters, rows, english,
                             [&](std::string_view block) { return block.empty() || sink.write(block); });
        };
    });
    router.get(R"(/api/jobs/([^/]+)/plots)", [&c](const HttpRequest& req, HttpResponse& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const auto index = c.index(*job);
        const auto columns = index->columns();
        const auto filters = filtersOfParams(req, *index, columns, res);
        if (!filters) return;
        // The whole file's counts are kept as it is indexed; a filter's are
        // counted over the rows that pass it.
        const ResultCounts counts = filters->empty() ? index->counts() : countMatches(*index, *filters);
        json perDay = json::array(), perTimer0 = json::array(), perKeys = json::array(), values = json::array();
        for (const auto& [date, n] : counts.perDay) {
            char text[64];
            std::snprintf(text, sizeof text, "%04llu-%02llu-%02llu", static_cast<unsigned long long>(date / 10000),
                          static_cast<unsigned long long>(date / 100 % 100), static_cast<unsigned long long>(date % 100));
            perDay.push_back({text, n});
        }
        for (const auto& [t, n] : counts.perTimer0) {
            char text[16];
            std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(t));
            perTimer0.push_back({text, n});
        }
        for (const auto& [k, n] : counts.perKeys) perKeys.push_back({k.empty() ? "(none)" : k, n});
        const bool english = req.param("lang") == "en";
        for (const auto& [column, counted] : counts.values) {
            json list = json::array();
            for (const auto& [v, n] : counted)
                list.push_back({english ? columns[column].englishCell(v) : v, n});
            values.push_back({{"column", column}, {"ja", columns[column].japanese}, {"en", columns[column].english},
                              {"kind", columns[column].kind == ColumnKind::Text ? "text" : "number"}, {"counts", list}});
        }
        sendJson(res, {{"perDay", perDay},
                       {"perHour", counts.perHour},
                       {"perTimer0", perTimer0},
                       {"perKeys", perKeys},
                       {"values", values},
                       {"filtered", !filters->empty()},
                       {"index", progressJson(index->progress())}});
    });
}

void addEvents(HttpRouter& router, ApiContext& c) {
    router.get("/api/events", [&c](const HttpRequest&, HttpResponse& res) {
        res.setHeader("Cache-Control", "no-store");
        res.contentType = "text/event-stream";
        // The stream's place among the open ones, given back however the
        // response ends (sent or not).
        struct Stream {
            explicit Stream(EventStreams& s) : streams(s), evicted(s.open()) {}
            ~Stream() { streams.close(evicted); }
            EventStreams& streams;
            std::shared_ptr<std::atomic<bool>> evicted;
        };
        auto stream = std::make_shared<Stream>(c.streams);
        c.feed.wakeAll();  // the stream it displaced notices at once
        res.stream = [&c, stream](BodySink& sink) {
            uint64_t seen = 0;
            std::chrono::steady_clock::time_point last{};
            for (;;) {
                // A new page gets the state at once; then at most four a second.
                const auto wait = last + kEventSpacing - std::chrono::steady_clock::now();
                if (seen != 0 && wait > std::chrono::steady_clock::duration::zero()) std::this_thread::sleep_for(wait);
                const uint64_t before = seen;
                const std::string snapshot =
                    c.feed.waitNewer(seen, before == 0 ? std::chrono::milliseconds(0) : kKeepAlive, *stream->evicted);
                if (c.feed.closed() || stream->evicted->load()) return;
                last = std::chrono::steady_clock::now();
                const std::string event =
                    seen == before && before != 0 ? ": keep-alive\n\n" : "event: jobs\ndata: " + snapshot + "\n\n";
                if (!sink.write(event)) return;
            }
        };
    });
}

// The page and its files: the same for everyone, no secret in them.
bool isPageFile(const HttpRequest& req) {
    return req.method == "GET" && (req.path == "/" || req.path == "/favicon.ico" || req.path.rfind("/page/", 0) == 0);
}

// A GET that a ticket opens: its path is the one the ticket was made for.
bool ticketOpens(ApiContext& c, const HttpRequest& req) {
    return req.method == "GET" && req.hasParam("ticket") && c.tickets.redeem(req.param("ticket"), req.path);
}

}  // namespace

void addRoutes(HttpRouter& router, ApiContext& c) {
    router.setGate([&c](const HttpRequest& req, HttpResponse& res) {
        if (req.target.size() > kMaxTargetBytes) {
            sendError(res, 414, "the address is too long");
            return true;
        }
        const RequestHeaders headers{req.header("Host"), req.header("Origin"), req.header("Authorization"),
                                     req.header(std::string(kTokenHeader))};
        Access access = c.guard->check(headers);
        if (access == Access::NoToken && (isPageFile(req) || ticketOpens(c, req))) access = Access::Allowed;
        // No address of this server (with a ticket in it) goes to another
        // site as a Referer.
        res.setHeader("Referrer-Policy", "no-referrer");
        switch (access) {
            case Access::Allowed: return false;
            case Access::BadHost: sendError(res, 403, "this server does not answer to that Host"); break;
            case Access::BadOrigin: sendError(res, 403, "requests from another site are refused"); break;
            case Access::NoToken: sendError(res, 401, "the access token of this server is missing or wrong"); break;
        }
        return true;
    });
    addPage(router);
    addRequestRoutes(router, c);
    addJobRoutes(router, c);
    addResultRoutes(router, c);
    addEvents(router, c);
}

}  // namespace tarn_web
