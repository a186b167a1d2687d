#include "web/api_routes.hpp"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <toml++/toml.h>

#include "engine/journal.hpp"
#include "engine/result_reader.hpp"
#include "engine/result_table.hpp"
#include "request/request_fields.hpp"
#include "web/page_assets.hpp"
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

void ApiContext::dropIndex(const std::string& id) {
    std::shared_ptr<ResultIndex> gone;
    {
        std::lock_guard lock(indexMutex);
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

void sendJson(httplib::Response& res, const json& value, int status = 200) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(value.dump(), "application/json; charset=utf-8");
}

void sendError(httplib::Response& res, int status, const std::string& message) {
    sendJson(res, {{"error", message}}, status);
}

// The JSON body of a request, or nullopt after answering 400.
std::optional<json> jsonBody(const httplib::Request& req, httplib::Response& res) {
    json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        sendError(res, 400, "the body is not a JSON object");
        return std::nullopt;
    }
    return body;
}

std::optional<std::string> stringField(const json& body, const char* name, httplib::Response& res) {
    const auto it = body.find(name);
    if (it == body.end() || !it->is_string()) {
        sendError(res, 400, std::string("\"") + name + "\" must be a string");
        return std::nullopt;
    }
    return it->get<std::string>();
}

// The job named by the path, or nullopt after answering 404.
std::optional<JobInfo> jobOf(ApiContext& c, const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.matches[1];
    auto job = isJobId(id) ? c.store.find(id) : std::nullopt;
    if (!job) sendError(res, 404, "no such job");
    return job;
}

void answerAction(ApiContext& c, JobAction action, httplib::Response& res) {
    if (action == JobAction::NotFound) return sendError(res, 404, "no such job");
    if (action == JobAction::NotNow) return sendError(res, 409, "the job is not in a state for that");
    c.queue.publish();
    sendJson(res, {{"ok", true}});
}

// Streams `size` bytes of `path` from `offset`, after an optional prefix.
void sendFile(httplib::Response& res, const fs::path& path, uint64_t size, const std::string& type,
              const std::string& filename, std::string prefix = {}) {
    res.set_header("Content-Disposition", "attachment; filename=\"" + filename + "\"");
    res.set_header("Cache-Control", "no-store");
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    const uint64_t total = prefix.size() + size;
    res.set_content_provider(
        total, type, [file, prefix, size](size_t offset, size_t length, httplib::DataSink& sink) {
            if (offset < prefix.size()) {
                const std::size_t n = std::min(length, prefix.size() - offset);
                return sink.write(prefix.data() + offset, n);
            }
            const uint64_t at = offset - prefix.size();
            char buffer[64 * 1024];
            const std::size_t n = std::min<uint64_t>({length, sizeof buffer, size - at});
            file->seekg(static_cast<std::streamoff>(at));
            if (!file->read(buffer, static_cast<std::streamsize>(n))) return false;
            return sink.write(buffer, n);
        });
}

// How much of a job's result file is whole: all of a file that is not
// being written, else up to the last checkpoint.
uint64_t wholeBytes(const JobInfo& job, const JobPaths& p) {
    std::error_code ec;
    const uint64_t size = fs::exists(p.result, ec) ? fs::file_size(p.result, ec) : 0;
    if (job.state != JobState::Running && job.state != JobState::Stopping) return size;
    try {
        const auto journal = tarn_cli::readJournal(p.journal.string());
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

// The query of a table request; false after answering 400.
bool parseQuery(const json& body, const ResultIndex& index, const std::vector<ResultColumn>& columns,
                ResultQuery& q, httplib::Response& res) {
    q.offset = body.value("offset", uint64_t{0});
    q.limit = body.value("limit", uint64_t{100});
    auto keyOf = [&](const json& column, ColumnKind& kind, std::string& name) -> std::optional<std::size_t> {
        kind = ColumnKind::Number;
        if (column.is_string()) {
            name = column.get<std::string>();
            if (name == "date") return index.keyOf(ExtraKey::Date);
            if (name == "time") return index.keyOf(ExtraKey::Time);
            return std::nullopt;
        }
        if (!column.is_number_unsigned() || column.get<uint64_t>() >= columns.size()) return std::nullopt;
        const std::size_t i = column.get<std::size_t>();
        kind = columns[i].kind;
        return i;
    };
    if (body.contains("sort") && !body["sort"].is_null()) {
        ColumnKind kind;
        std::string name;
        q.sortKey = keyOf(body["sort"], kind, name);
        if (!q.sortKey) return sendError(res, 400, "\"sort\" names no column"), false;
        q.sortAsText = kind == ColumnKind::Text;
        q.descending = body.value("descending", false);
    }
    const json filters = body.value("filters", json::array());
    if (!filters.is_array() || filters.size() > 64) return sendError(res, 400, "\"filters\" is a list"), false;
    for (const auto& f : filters) {
        if (!f.is_object()) return sendError(res, 400, "a filter is an object"), false;
        ColumnKind kind;
        std::string name;
        const auto key = keyOf(f.value("column", json()), kind, name);
        if (!key) return sendError(res, 400, "a filter names no column"), false;
        KeyFilter filter{*key, 0, UINT64_MAX};
        if (f.contains("equals")) {
            const json& v = f["equals"];
            if (kind == ColumnKind::Text) {
                if (!v.is_string()) return sendError(res, 400, "a text filter needs a string"), false;
                const auto id = index.textId(v.get<std::string>());
                // A text no line holds matches nothing: an empty range.
                filter.min = id.value_or(UINT64_MAX);
                filter.max = id.value_or(0);
            } else {
                const auto b = boundOf(v, name, kind);
                if (!b) return sendError(res, 400, "a filter value is not of its column's kind"), false;
                filter.min = filter.max = *b;
            }
        }
        for (const char* side : {"min", "max"}) {
            if (!f.contains(side) || f[side].is_null() || (f[side].is_string() && f[side].get<std::string>().empty()))
                continue;
            const auto b = boundOf(f[side], name, kind);
            if (!b) return sendError(res, 400, std::string("a filter's ") + side + " is not of its column's kind"), false;
            (std::string(side) == "min" ? filter.min : filter.max) = *b;
        }
        q.filters.push_back(filter);
    }
    return true;
}

void addPage(httplib::Server& server, ApiContext& c) {
    server.Get("/", [&c](const httplib::Request& req, httplib::Response& res) {
        // The URL printed at the start carries the token once: it becomes a
        // cookie for this origin and the address bar loses it.
        if (req.has_param("token")) {
            if (!c.guard->tokenMatches(req.get_param_value("token"))) return sendError(res, 401, "a wrong token");
            res.set_header("Set-Cookie", c.guard->cookieName() + "=" + c.guard->token() +
                                             "; Path=/; HttpOnly; SameSite=Strict");
            res.set_redirect("/", 303);
            return;
        }
        for (const auto& a : pageAssets())
            if (a.name == "index.html") {
                res.set_header("Cache-Control", "no-store");
                res.set_content(std::string(a.bytes), std::string(a.contentType));
            }
    });
    server.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.Get(R"(/page/([a-z]+\.(js|css)))", [](const httplib::Request& req, httplib::Response& res) {
        for (const auto& a : pageAssets())
            if (a.name == req.matches[1].str()) return res.set_content(std::string(a.bytes), std::string(a.contentType));
        sendError(res, 404, "no such file");
    });
}

void addRequestRoutes(httplib::Server& server, ApiContext& c) {
    server.Get("/api/fields", [](const httplib::Request&, httplib::Response& res) {
        static const std::string fields = tarn_tools::requestFieldsJson();
        res.set_header("Cache-Control", "no-store");
        res.set_content(fields, "application/json; charset=utf-8");
    });
    server.Get("/api/examples", [](const httplib::Request&, httplib::Response& res) { sendJson(res, examplesJson()); });
    server.Post("/api/check", [&c](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto toml = stringField(*body, "toml", res);
        if (!toml) return;
        sendJson(res, checkRequestText(*toml, c.threads, c.limits, kCheckSampleMs));
    });
    server.Post("/api/parse", [](const httplib::Request& req, httplib::Response& res) {
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto toml = stringField(*body, "toml", res);
        if (!toml) return;
        const json values = tomlValues(*toml);
        sendJson(res, values, values.contains("error") ? 422 : 200);
    });
}

void addJobRoutes(httplib::Server& server, ApiContext& c) {
    server.Get("/api/jobs", [&c](const httplib::Request&, httplib::Response& res) {
        uint64_t seen = 0;
        res.set_header("Cache-Control", "no-store");
        res.set_content(c.feed.waitNewer(seen, std::chrono::milliseconds(0)), "application/json; charset=utf-8");
    });
    server.Post("/api/jobs", [&c](const httplib::Request& req, httplib::Response& res) {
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
    server.Post(R"(/api/jobs/([^/]+)/stop)", [&c](const httplib::Request& req, httplib::Response& res) {
        answerAction(c, c.queue.stop(req.matches[1]), res);
    });
    server.Post(R"(/api/jobs/([^/]+)/resume)", [&c](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        answerAction(c, c.queue.resume(id), res);
    });
    server.Delete(R"(/api/jobs/([^/]+))", [&c](const httplib::Request& req, httplib::Response& res) {
        const std::string id = req.matches[1];
        if (!isJobId(id)) return sendError(res, 404, "no such job");
        c.dropIndex(id);
        answerAction(c, c.queue.remove(id), res);
    });
    server.Get(R"(/api/jobs/([^/]+)/request\.toml)", [&c](const httplib::Request& req, httplib::Response& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const JobPaths p = c.store.paths(*job);
        sendFile(res, p.request, fs::file_size(p.request), "application/toml; charset=utf-8", "tarn-" + job->id + ".toml");
    });
    server.Get(R"(/api/jobs/([^/]+)/result\.txt)", [&c](const httplib::Request& req, httplib::Response& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const JobPaths p = c.store.paths(*job);
        if (!fs::exists(p.result)) return sendError(res, 404, "the job has no result file yet");
        sendFile(res, p.result, wholeBytes(*job, p), "text/plain; charset=Shift_JIS", "tarn-" + job->id + ".txt");
    });
    server.Get(R"(/api/jobs/([^/]+)/result\.csv)", [&c](const httplib::Request& req, httplib::Response& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        if (job->state == JobState::Running || job->state == JobState::Stopping)
            return sendError(res, 409, "the CSV is made when the search ends or stops");
        const JobPaths p = c.store.paths(*job);
        if (!fs::exists(p.result)) return sendError(res, 404, "the job has no result file yet");
        // The job writes its CSV (with a byte order mark, for spreadsheets)
        // when it ends or stops; one made before the file last changed, or
        // none (a server killed mid-search), is made again.
        std::error_code ec;
        if (!fs::exists(p.csv) || fs::last_write_time(p.csv, ec) < fs::last_write_time(p.result, ec)) {
            const fs::path temporary = p.csv.string() + ".tmp";
            tarn_cli::CsvOptions options;
            options.bom = true;
            tarn_cli::writeCsvFile(p.result.string(), temporary.string(), options);
            fs::rename(temporary, p.csv);
        }
        sendFile(res, p.csv, fs::file_size(p.csv), "text/csv; charset=utf-8", "tarn-" + job->id + ".csv");
    });
}

void addResultRoutes(httplib::Server& server, ApiContext& c) {
    server.Post(R"(/api/jobs/([^/]+)/table)", [&c](const httplib::Request& req, httplib::Response& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const auto body = jsonBody(req, res);
        if (!body) return;
        const auto index = c.index(*job);
        // On first use the builder needs a moment for the first lines: the
        // first page of any file comes as soon as they are in.
        for (int i = 0; i < 20 && index->progress().rows == 0 && !index->progress().complete; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const auto columns = index->columns();
        ResultQuery q;
        if (!parseQuery(*body, *index, columns, q, res)) return;
        try {
            const ResultPage page = runQuery(*index, q);
            const json english = body->value("english", json(false));
            if (!english.is_boolean()) return sendError(res, 400, "\"english\" must be true or false");
            json rows = json::array();
            for (const uint64_t r : page.rowIds) {
                std::vector<std::string> fields = tarn_cli::decodedFields(index->line(r));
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
    server.Get(R"(/api/jobs/([^/]+)/plots)", [&c](const httplib::Request& req, httplib::Response& res) {
        const auto job = jobOf(c, req, res);
        if (!job) return;
        const auto index = c.index(*job);
        const ResultCounts counts = index->counts();
        const auto columns = index->columns();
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
        const bool english = req.get_param_value("lang") == "en";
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
                       {"index", progressJson(index->progress())}});
    });
}

void addEvents(httplib::Server& server, ApiContext& c) {
    server.Get("/api/events", [&c](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        struct Stream {
            std::shared_ptr<std::atomic<bool>> evicted;
            uint64_t seen = 0;
            std::chrono::steady_clock::time_point last{};
        };
        auto state = std::make_shared<Stream>();
        state->evicted = c.streams.open();
        c.feed.wakeAll();  // the stream it displaced notices at once
        res.set_chunked_content_provider(
            "text/event-stream",
            [&c, state](size_t, httplib::DataSink& sink) {
                // A new page gets the state at once; then at most four a second.
                const auto wait = state->last + kEventSpacing - std::chrono::steady_clock::now();
                if (state->seen != 0 && wait > std::chrono::steady_clock::duration::zero())
                    std::this_thread::sleep_for(wait);
                const uint64_t before = state->seen;
                const std::string snapshot =
                    c.feed.waitNewer(state->seen, before == 0 ? std::chrono::milliseconds(0) : kKeepAlive, *state->evicted);
                if (c.feed.closed() || state->evicted->load()) return false;
                state->last = std::chrono::steady_clock::now();
                const std::string event =
                    state->seen == before && before != 0 ? ": keep-alive\n\n" : "event: jobs\ndata: " + snapshot + "\n\n";
                return sink.write(event.data(), event.size());
            },
            [&c, state](bool) { c.streams.close(state->evicted); });
    });
}

}  // namespace

void addRoutes(httplib::Server& server, ApiContext& c) {
    server.set_pre_routing_handler([&c](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > kMaxTargetBytes) {
            sendError(res, 414, "the address is too long");
            return httplib::Server::HandlerResponse::Handled;
        }
        const RequestHeaders headers{req.get_header_value("Host"), req.get_header_value("Origin"),
                                     req.get_header_value("Cookie"), req.get_header_value(std::string(kTokenHeader))};
        Access access = c.guard->check(headers);
        // The address printed at the start: its token is checked by the page route.
        if (access == Access::NoToken && req.method == "GET" && req.path == "/" && req.has_param("token"))
            access = Access::Allowed;
        switch (access) {
            case Access::Allowed: return httplib::Server::HandlerResponse::Unhandled;
            case Access::BadHost: sendError(res, 403, "this server does not answer to that Host"); break;
            case Access::BadOrigin: sendError(res, 403, "requests from another site are refused"); break;
            case Access::NoToken:
                if (req.path == "/") {
                    res.status = 401;
                    res.set_content("<!doctype html><meta charset=utf-8><title>tarn</title><p>Open the address that "
                                    "<code>tarn serve</code> printed: it carries the access token of this start.",
                                    "text/html; charset=utf-8");
                } else {
                    sendError(res, 401, "the access token of this server is missing or wrong");
                }
                break;
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    addPage(server, c);
    addRequestRoutes(server, c);
    addJobRoutes(server, c);
    addResultRoutes(server, c);
    addEvents(server, c);
}

}  // namespace tarn_web
