// How fast tarn serve's results table is on a large result file: a real
// search of mode pattern (about 181,000 lines a day) written by the engine,
// then the side files built from it, then sorted and filtered pages over the
// whole file. Prints one table; each query the best of three runs.
//
//   build/bench/tarn_results_table [DAYS]   (default 30: about 5.4 M lines)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "engine/journal.hpp"
#include "engine/search_job.hpp"
#include "request/request_file.hpp"
#include "web/result_index.hpp"
#include "web/filtered_csv.hpp"
#include "web/result_query.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Turns a day count into a date range that starts on 1 January 2013, carrying past day 31 into
// February: 30 gives 2013-01-30, 32 gives 2013-02-01, 59 gives 2013-02-28. A count of 60 would
// give 29 February, which 2013 does not have, so main caps the count at 59.
std::string patternRequest(int days) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "mode = \"pattern\"\n[dates]\nfrom = 2013-01-01\nto = 2013-%02d-%02d\n"
                  "[time]\nhours = [0, 23]\nminutes = [0, 59]\nseconds = [0, 59]\n"
                  "[timer0]\nrange = [0xC79, 0xC7B]\n"
                  "[message]\nword5_high = 0x60\nword6 = 0x1234\nword7 = 0x56789ABC\n"
                  "[positions]\nrange = [0, 2800]\n[pattern]\nvariant = 1\n",
                  1 + (days - 1) / 31, 1 + (days - 1) % 31);
    return text;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The least of three wall times, so a run slowed by other load drops out. The callback runs three
// times, so whatever it sums into captured variables has to be reset inside it.
double bestOf3(const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < 3; ++i) {
        const auto t = Clock::now();
        run();
        best = std::min(best, seconds(t));
    }
    return best;
}

}  // namespace

// The search and the index build are timed once each, since each makes the files the next stage
// reads; only the queries, counts and CSV passes are repeated.
int main(int argc, char** argv) {
    // Text that is not a number becomes 0 in atoi and is then raised to 1 day.
    const int days = argc > 1 ? std::max(1, std::min(59, std::atoi(argv[1]))) : 30;
    // The process id keeps benchmarks running at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("tarn-results-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path result = folder / "result.txt";
    const tarn_web::JobPaths paths{folder, folder / "request.toml", result, tarn_engine::journalPath(result.string()),
                                   folder / "result.csv", folder / "index"};
    // The temporary stream is closed at the end of this statement, so the request is on file
    // before loadRequestFile opens it.
    std::ofstream(paths.request) << patternRequest(days);

    tarn_tools::TimecalcArgs args;
    std::string error;
    if (!tarn_request::loadRequestFile(paths.request.string(), args, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    tarn_engine::SearchJobOptions options;
    options.outputPath = result.string();
    options.limits.force = true;
    tarn_engine::SearchJob job(args, options);
    tarn_engine::SearchJobObserver quiet;
    auto t = Clock::now();
    const auto ran = job.run(quiet);
    const double searchSeconds = seconds(t);

    // The clock starts before the constructor so that its own work counts; the 5 ms polling can
    // add about one sleep to the time.
    t = Clock::now();
    tarn_web::ResultIndex index(paths);
    while (!index.progress().complete) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double indexSeconds = seconds(t);
    const uint64_t rows = index.progress().rows;
    const auto columns = index.columns();
    // Column numbers in this request's result lines, used directly as sort and filter keys. They
    // hold only for this layout; the time key is asked from the index with keyOf instead.
    const std::size_t timer0 = 6, position = 7, seed = 8;

    tarn_web::ResultQuery firstPage;
    tarn_web::ResultQuery sortedDesc;
    sortedDesc.sortKey = position;
    sortedDesc.descending = true;
    tarn_web::ResultQuery filteredSorted;
    filteredSorted.sortKey = seed;
    // Times are compared as HHMMSS numbers, so 120000 to 135959 covers 12:00:00 to 13:59:59.
    filteredSorted.filters = {{timer0, 0xC7A, 0xC7A}, {index.keyOf(tarn_web::ExtraKey::Time), 120000, 135959}};
    tarn_web::ResultQuery deepPage = sortedDesc;
    // Offset plus limit comes to exactly kMaxSortedDepth, so this is the last full page within
    // that depth.
    deepPage.offset = tarn_web::kMaxSortedDepth - deepPage.limit;
    uint64_t matches = 0;
    const struct {
        const char* name;
        tarn_web::ResultQuery* query;
    } queries[] = {{"first page, file order", &firstPage},
                   {"sorted by position, descending", &sortedDesc},
                   {"Timer0 c7a, 12:00-13:59, by seed", &filteredSorted},
                   {"sorted, page at 1,000,000 deep", &deepPage}};

    std::printf("pattern search of %d days: %llu lines, %.1f MB, written in %.2f s on %d threads\n", days,
                static_cast<unsigned long long>(rows), static_cast<double>(ran.fileBytes) / 1e6, searchSeconds,
                ran.plan ? ran.plan->threads : 0);
    std::printf("side files (%zu key columns) built in %.2f s: %.2f M lines/s\n", columns.size() + 3, indexSeconds,
                static_cast<double>(rows) / indexSeconds / 1e6);
    std::printf("\n| query | seconds | M lines scanned/s | matches |\n|---|---:|---:|---:|\n");
    for (const auto& q : queries) {
        const double s = bestOf3([&] { matches = tarn_web::runQuery(index, *q.query).matches; });
        char rate[32] = "(no scan)";
        // The rate divides all rows of the file by the time, not the matches: 5.4 million rows in
        // 0.05 s print as 108.0. The first page in file order has no such scan, so it keeps the
        // text.
        if (q.query != &firstPage) std::snprintf(rate, sizeof rate, "%.1f", static_cast<double>(rows) / s / 1e6);
        std::printf("| %s | %.3f | %s | %llu |\n", q.name, s, rate, static_cast<unsigned long long>(matches));
    }
    // The plots of a filtered table: the same scan, then the date, time,
    // Timer0 and value key files of the rows that pass (the most work when
    // the filter keeps every row).
    const std::vector<tarn_web::KeyFilter> everyRow = {{index.keyOf(tarn_web::ExtraKey::Time), 0, 235959}};
    const struct {
        const char* name;
        const char* csvName;
        const std::vector<tarn_web::KeyFilter>* filters;
    } counted[] = {{"plots' counts, Timer0 c7a, 12:00-13:59", "CSV of the lines that pass, Timer0 c7a, 12:00-13:59",
                    &filteredSorted.filters},
                   {"plots' counts, a filter every line passes", "CSV of every line through a filter", &everyRow}};
    for (const auto& q : counted) {
        const double s = bestOf3([&] {
            const tarn_web::ResultCounts c = tarn_web::countMatches(index, *q.filters);
            // Reset on each of the three runs, or the per-day sums would add up to three times the
            // matches.
            matches = 0;
            for (const auto& [day, n] : c.perDay) matches += n;
        });
        std::printf("| %s | %.3f | %.1f | %llu |\n", q.name, s, static_cast<double>(rows) / s / 1e6,
                    static_cast<unsigned long long>(matches));
    }
    // The CSV download of the filtered lines, into a counting sink.
    for (const auto& q : counted) {
        uint64_t bytes = 0;
        const double s = bestOf3([&] {
            // Reset for the same reason, so the size printed is that of one download.
            bytes = 0;
            tarn_web::writeFilteredCsv(index, *q.filters, rows, false, [&](std::string_view b) {
                bytes += b.size();
                return true;
            });
        });
        std::printf("| %s, %.1f MB | %.3f | %.1f | |\n", q.csvName,
                    static_cast<double>(bytes) / 1e6, s, static_cast<double>(rows) / s / 1e6);
    }
    // With an error code, a failed removal does not throw after the results are printed.
    std::error_code ec;
    fs::remove_all(folder, ec);
    return 0;
}
