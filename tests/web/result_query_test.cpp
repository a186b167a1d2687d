// The results table's queries against a plain reference: the lines of a
// real result file decoded, filtered and sorted by std::stable_sort, for a
// table of sorts, filters and pages, including pages that push rows out of
// the query's bounded heap and text columns ordered by their text.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/journal.hpp"
#include "engine/result_reader.hpp"
#include "engine/search_job.hpp"
#include "request/request_file.hpp"
#include "web/result_index.hpp"
#include "web/result_query.hpp"

namespace {

namespace fs = std::filesystem;

// A folder of its own under the temporary directory, removed at the end.
class Scratch {
public:
    Scratch() : dir_(fs::temp_directory_path() / ("tarn-web-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(dir_);
    }
    ~Scratch() {
        // With an error_code a failed removal is ignored; the throwing form would end the program
        // from inside a destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    const fs::path& path() const { return dir_; }

private:
    fs::path dir_;
};

// Five minutes of mode iv with wide bounds and held keys: a few thousand
// lines with many ties in every column, and a text column of names.
constexpr const char* kRequest = R"(mode = "iv"
[dates]
from = 2013-01-02
[time]
hours = 15
minutes = [0, 4]
[keys]
search = true
allowed = ["A", "Up"]
[timer0]
range = [0xC79, 0xC7B]
[message]
word5_high = 0x60
word6 = 0x1234
word7 = 0x56789ABC
[frames]
range = [0, 3]
[ivs]
H = [20, 31]
A = [20, 31]
)";

struct Case {
    const char* name;
    std::optional<std::size_t> sort;  // a column, or none
    bool descending;
    std::optional<std::size_t> filterColumn;
    // Both bounds are included and compare with a field's numeric key; without a filterColumn they
    // are not read.
    uint64_t min, max;
    uint64_t offset, limit;
};

// The search runs once for the whole suite, and its decoded lines stay in lines_, where the
// position of a line is its row id. Each test opens its own ResultIndex over the same files and
// compares what it answers with those lines.
class ResultQueryTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new Scratch;
        const fs::path folder = scratch_->path();
        const fs::path result = folder / "result.txt";
        paths_ = {folder, folder / "request.toml", result, tarn_engine::journalPath(result.string()), folder / "result.csv",
                  folder / "index"};
        // The temporary stream closes at the end of this statement, so the request is fully
        // written before loadRequestFile opens it.
        std::ofstream(paths_.request) << kRequest;
        tarn_tools::TimecalcArgs args;
        std::string error;
        ASSERT_TRUE(tarn_request::loadRequestFile(paths_.request.string(), args, error)) << error;
        tarn_engine::SearchJobOptions options;
        options.outputPath = result.string();
        tarn_engine::SearchJob job(args, options);
        tarn_engine::SearchJobObserver quiet;
        ASSERT_EQ(job.run(quiet).end, tarn_engine::JobEnd::Complete);
        tarn_engine::ResultReader reader(result.string());
        for (std::vector<std::string> fields; reader.next(fields);) lines_.push_back(fields);
    }
    // The folder, with its index subfolder, lives until the last test has ended, so an index can
    // find the side files of an earlier one.
    static void TearDownTestSuite() { delete scratch_; }

    // The reference: rows whose field passes, in walk order, stably sorted.
    std::vector<uint64_t> expected(const Case& c, const std::vector<tarn_web::ResultColumn>& columns) const {
        std::vector<uint64_t> rows;
        auto key = [&](uint64_t row, std::size_t column) {
            // A field without a numeric key counts as the largest one: it sorts last when
            // ascending, first when descending, and fails a filter unless max is UINT64_MAX.
            return tarn_web::numericKey(columns[column].kind, lines_[row][column]).value_or(UINT64_MAX);
        };
        for (uint64_t r = 0; r < lines_.size(); ++r)
            if (!c.filterColumn || (key(r, *c.filterColumn) >= c.min && key(r, *c.filterColumn) <= c.max))
                rows.push_back(r);
        if (c.sort) {
            const std::size_t s = *c.sort;
            const bool text = columns[s].kind == tarn_web::ColumnKind::Text;
            std::stable_sort(rows.begin(), rows.end(), [&](uint64_t a, uint64_t b) {
                // Descending swaps the comparison instead of reversing the sorted rows, so that
                // equal rows stay in walk order both ways. Both forms are strict, as
                // std::stable_sort requires.
                if (text) return c.descending ? lines_[a][s] > lines_[b][s] : lines_[a][s] < lines_[b][s];
                return c.descending ? key(a, s) > key(b, s) : key(a, s) < key(b, s);
            });
        }
        // Both ends are held to the number of rows: an offset of 1,000,000 gives an empty page,
        // and an offset 30 before the end with a limit of 100 gives 30 rows.
        const auto first = std::min<std::size_t>(c.offset, rows.size());
        const auto last = std::min<std::size_t>(c.offset + c.limit, rows.size());
        return {rows.begin() + static_cast<std::ptrdiff_t>(first), rows.begin() + static_cast<std::ptrdiff_t>(last)};
    }

    static Scratch* scratch_;
    static tarn_web::JobPaths paths_;
    static std::vector<std::vector<std::string>> lines_;
};

Scratch* ResultQueryTest::scratch_ = nullptr;
tarn_web::JobPaths ResultQueryTest::paths_;
std::vector<std::vector<std::string>> ResultQueryTest::lines_;

TEST_F(ResultQueryTest, PagesMatchTheReferenceWhateverTheSortAndFilter) {
    tarn_web::ResultIndex index(paths_);
    // Indexing goes on in the background while the test polls it; the deadline turns an index that
    // never finishes into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!index.progress().complete && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(index.progress().complete);
    ASSERT_EQ(index.progress().rows, lines_.size());
    // The deep page reads up to row 1600 and the check of single lines uses row 1234, so a shorter
    // result would leave them without rows.
    ASSERT_GT(lines_.size(), 1800u);
    const auto columns = index.columns();
    // These positions are fixed numbers in the file's column order; the name checks that follow
    // would show a shift at the type column or at the end.
    const std::size_t timer0 = 6, frame = 7, h = 8, power = 15, type = 14, keys = columns.size() - 1;
    ASSERT_EQ(columns[type].japanese, "めざパ");
    ASSERT_EQ(columns[keys].japanese, "キー入力");

    const Case cases[] = {
        {"file order, a middle page", std::nullopt, false, std::nullopt, 0, 0, 700, 100},
        {"past the end", std::nullopt, false, std::nullopt, 0, 0, 1'000'000, 100},
        {"by H, ties in walk order", h, false, std::nullopt, 0, 0, 0, 50},
        {"by H descending, deep page", h, true, std::nullopt, 0, 0, 1400, 200},
        {"by power, the last page", power, false, std::nullopt, 0, 0, lines_.size() - 30, 100},
        {"by type name", type, false, std::nullopt, 0, 0, 100, 100},
        {"by type name descending", type, true, std::nullopt, 0, 0, 0, 100},
        {"Timer0 c7a only", std::nullopt, false, timer0, 0xC7A, 0xC7A, 0, 1000},
        {"frames 1 to 2, by Timer0 descending", timer0, true, frame, 1, 2, 40, 300},
        {"an empty filter", h, false, h, 40, 50, 0, 100},
    };
    for (const Case& c : cases) {
        tarn_web::ResultQuery q;
        q.sortKey = c.sort;
        q.descending = c.descending;
        // A text column is stored by dictionary id, whose order need not be that of the texts, so
        // the query must be told to compare the texts.
        q.sortAsText = c.sort && columns[*c.sort].kind == tarn_web::ColumnKind::Text;
        if (c.filterColumn) q.filters.push_back({*c.filterColumn, c.min, c.max});
        q.offset = c.offset;
        q.limit = c.limit;
        EXPECT_EQ(tarn_web::runQuery(index, q).rowIds, expected(c, columns)) << c.name;
    }

    // A text filter: the dictionary id of one key combination.
    const auto up = index.textId("A↑");
    // textId finds nothing for a text the index has not met, and the id is dereferenced below.
    ASSERT_TRUE(up.has_value());
    tarn_web::ResultQuery q;
    q.filters.push_back({keys, *up, *up});
    q.limit = 1000;
    const auto page = tarn_web::runQuery(index, q);
    // matches counts all the rows that pass, not just those on the page, so it can be compared
    // with a count over the lines.
    EXPECT_EQ(page.matches, static_cast<uint64_t>(std::count_if(lines_.begin(), lines_.end(),
                                                                [&](const auto& l) { return l[keys] == "A↑"; })));
    for (const uint64_t r : page.rowIds) EXPECT_EQ(lines_[r][keys], "A↑");
    // Each row's line, read back through the index, is the line itself.
    for (const uint64_t r : {uint64_t{0}, uint64_t{1234}, uint64_t{lines_.size() - 1}})
        EXPECT_EQ(tarn_engine::decodedFields(index.line(r)), lines_[r]) << r;
}

// The plots' counts over the rows a filter keeps: without a filter the same
// as the counts kept while indexing, with one those of the reference lines
// that pass it.
TEST_F(ResultQueryTest, CountsUnderAFilterMatchTheReference) {
    tarn_web::ResultIndex index(paths_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!index.progress().complete && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(index.progress().complete);
    const auto columns = index.columns();
    const std::size_t timer0 = 6, frame = 7, keys = columns.size() - 1;

    // An empty filter list keeps each row, so counting afresh must give what the index counted as
    // it read the lines.
    const tarn_web::ResultCounts kept = index.counts(), all = tarn_web::countMatches(index, {});
    EXPECT_EQ(all.perDay, kept.perDay);
    EXPECT_EQ(all.perHour, kept.perHour);
    EXPECT_EQ(all.perTimer0, kept.perTimer0);
    EXPECT_EQ(all.perKeys, kept.perKeys);
    EXPECT_EQ(all.values, kept.values);

    const tarn_web::ResultCounts some = tarn_web::countMatches(index, {{frame, 1, 2}, {timer0, 0xC7A, 0xC7B}});
    tarn_web::ResultCounts reference;
    for (const auto& l : lines_) {
        const uint64_t f = std::stoull(l[frame]), t = std::stoull(l[timer0], nullptr, 16);
        // A row has to pass both filters. The upper bound 0xC7B needs no test here, as the
        // request's Timer0 range ends there.
        if (f < 1 || f > 2 || t < 0xC7A) continue;
        // The day is a number of the form yyyymmdd, and the request covers this one day alone.
        ++reference.perDay[20130102];
        ++reference.perHour[std::stoul(l[3])];
        ++reference.perTimer0[t];
        ++reference.perKeys[l[keys]];
        for (std::size_t c = 0; c < columns.size(); ++c)
            if (columns[c].distribution) {
                const auto key = tarn_web::numericKey(columns[c].kind, l[c]);
                // Text fields and fields without a key are counted under their own text, others
                // under the key in decimal: a hexadecimal c7a would be counted as 3194.
                ++reference.values[static_cast<int>(c)][columns[c].kind == tarn_web::ColumnKind::Text || !key ? l[c] : std::to_string(*key)];
            }
    }
    // Without rows behind the filter the comparisons below would agree on nothing at all.
    ASSERT_GT(reference.perTimer0[0xC7A], 0u);
    EXPECT_EQ(some.perDay, reference.perDay);
    EXPECT_EQ(some.perHour, reference.perHour);
    EXPECT_EQ(some.perTimer0, reference.perTimer0);
    EXPECT_EQ(some.perKeys, reference.perKeys);
    EXPECT_EQ(some.values, reference.values);
}

// The side files of one start of the server serve the next: the index goes
// on from its saved state instead of starting over, with the same counts
// and pages.
TEST_F(ResultQueryTest, AnIndexStartedAgainGoesOnFromItsState) {
    auto complete = [](const tarn_web::ResultIndex& index) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!index.progress().complete && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return index.progress().complete;
    };
    tarn_web::ResultQuery byType;
    byType.sortKey = 14;
    byType.sortAsText = true;
    byType.limit = 500;
    tarn_web::ResultCounts before;
    std::vector<uint64_t> pageBefore;
    {
        // The block ends the first index before its state is edited and before a second one opens
        // the same folder.
        tarn_web::ResultIndex index(paths_);
        ASSERT_TRUE(complete(index));
        before = index.counts();
        pageBefore = tarn_web::runQuery(index, byType).rowIds;
    }
    struct stat first {};
    ASSERT_EQ(::stat((paths_.index / "key-0.u64").c_str(), &first), 0);
    // A mark only the saved state can bring back: no line is of hour 0.
    const fs::path statePath = paths_.index / "state.json";
    std::string state((std::istreambuf_iterator<char>(std::ifstream(statePath).rdbuf())), {});
    // The match begins with the count of hour 0, which is 0 as the request covers hour 15 alone.
    const std::size_t hours = state.find("\"perHour\":[0,");
    ASSERT_NE(hours, std::string::npos);
    state.replace(hours, std::string_view("\"perHour\":[0,").size(), "\"perHour\":[7,");
    std::ofstream(statePath, std::ios::trunc) << state;
    tarn_web::ResultIndex again(paths_);
    ASSERT_TRUE(complete(again));
    struct stat second {};
    ASSERT_EQ(::stat((paths_.index / "key-0.u64").c_str(), &second), 0);
    EXPECT_EQ(first.st_ino, second.st_ino);  // the same file, appended to
    EXPECT_EQ(again.progress().rows, lines_.size());
    // A recount of the lines would give 0 here, so the 7 shows that the state was loaded. perHour
    // is left out of the comparisons below for the same reason.
    EXPECT_EQ(again.counts().perHour[0], 7u);
    EXPECT_EQ(again.counts().perTimer0, before.perTimer0);
    EXPECT_EQ(again.counts().perKeys, before.perKeys);
    EXPECT_EQ(again.counts().values, before.values);
    EXPECT_EQ(tarn_web::runQuery(again, byType).rowIds, pageBefore);
}

TEST_F(ResultQueryTest, RefusesPagesPastItsBounds) {
    tarn_web::ResultIndex index(paths_);
    tarn_web::ResultQuery tooLong;
    tooLong.limit = tarn_web::kMaxPageRows + 1;
    EXPECT_THROW(tarn_web::runQuery(index, tooLong), std::invalid_argument);
    tarn_web::ResultQuery tooDeep;
    // This bound concerns sorted pages, so a sort column is set. Neither query waits for the index
    // to finish: the refusal must follow from the page asked for.
    tooDeep.sortKey = 0;
    tooDeep.offset = tarn_web::kMaxSortedDepth;
    EXPECT_THROW(tarn_web::runQuery(index, tooDeep), std::invalid_argument);
}

}  // namespace
