// The table store on item libraries of 1,000 to 1,000,000 rows, each figure
// beside the same work done by SQLite, the store a user would otherwise pick:
//   load   open the packet file, read every row        | open the database file, SELECT every row into memory
//   save   table -> packet                             | SELECT of every row and column
//   locate prefix of 查询码, ignoring case, in index order | LIKE 'x%' walking the (项目类别,项目名称) index
//   index  "项目类别;项目名称"                          | CREATE INDEX on the two columns
//   filter 项目类别='材料' re-applied                   | SELECT ... WHERE 项目类别='材料' in index order
//   filter event: name contains 安装                    | WHERE instr(项目名称,'安装')
//   import kvtool table import of a CSV file           | the sqlite3 shell's .import of the same file
// SQLite works in memory except where it reads or writes its own file, as
// the table store does.

#include "qxDataSet.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <map>
#include <memory>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Row i takes category (i*7)%13. Because 7 and 13 share no factor, every 13 consecutive rows hold
// each category once. For example, i=2 gives 14%13=1, 拆除工程. 材料 at index 0 falls to the rows where
// i is a multiple of 13, about one row in thirteen; the filter benchmarks select those rows.
const QStringList kCategories = {u"材料"_s, u"拆除工程"_s, u"橱柜工程"_s, u"地板工程"_s, u"电器工程"_s,
                                 u"吊顶工程"_s, u"门窗工程"_s, u"其他"_s, u"砌粉工程"_s, u"墙裙工程"_s,
                                 u"上下水工程"_s, u"油漆工程"_s, u"装修工程"_s};
// The first entry is empty, so every row whose i is a multiple of 7 has no place.
const QStringList kPlaces = {QString(), u"厨房"_s, u"客厅"_s, u"卧室"_s, u"卫生间"_s, u"餐厅"_s, u"书房"_s};
const QStringList kUnits = {u"立方米"_s, u"吨"_s, u"公斤"_s, u"平方米"_s, u"个"_s, u"米"_s, u"桶"_s, u"项"_s};
// A name is a word, then a thing, then the row number. For example, i=0 gives 实木地板安装0.
const QStringList kWords = {u"实木"_s, u"复合"_s, u"石膏板"_s, u"铝扣板"_s, u"瓷砖"_s, u"乳胶漆"_s, u"不锈钢"_s,
                            u"防水"_s, u"大理石"_s, u"玻璃"_s, u"钢化"_s};
// Things are picked by (i/11)%9, so each thing covers runs of 11 rows. 地板安装 and 灯具安装, at indices 0
// and 6, are the two that contain 安装, so that keyword matches about 2 rows in 9.
const QStringList kThings = {u"地板安装"_s, u"吊顶"_s, u"墙面"_s, u"门套"_s, u"窗台"_s, u"水管更换"_s, u"灯具安装"_s,
                             u"踢脚线"_s, u"橱柜"_s};
// The columns follow the table's field order, so the nine positional parameters of the INSERT bind
// in the same order. Columns 5 and 6 are the only REAL ones.
const char* const kCreateItems = "CREATE TABLE items(项目编码 TEXT, 施工地点 TEXT, 项目类别 TEXT, 项目名称 TEXT,"
                                 " 单位 TEXT, 单价 REAL, 数量 REAL, 备注 TEXT, 查询码 TEXT)";

// Counting starts from i+17576, which is 26^3, so a code has at least 4 letters, written least
// significant digit first. For i=0: 17576 gives a, 676 gives a, 26 gives a and 1 gives b, so the
// code is "aaab". Up to a million rows stays below 26^5, so the 5-letter cap never cuts a code
// short.
QString queryCode(int i)
{
    QString code;
    for (int n = i + 17576; n > 0 && code.size() < 5; n /= 26)
        code.append(QChar(u'a' + n % 26));
    return code;
}

// A value is quoted only when it holds a comma, a quote or a newline, and inner quotes are
// doubled. Every third remark, 人工费,不含税, is written as "人工费,不含税" in quotes.
QByteArray csvField(const QString& value)
{
    QByteArray v = value.toUtf8();
    if (!v.contains(',') && !v.contains('"') && !v.contains('\n'))
        return v;
    v.replace("\"", "\"\"");
    return '"' + v + '"';
}

// Any failed write stops the program through qFatal, because no figure can be taken without these
// files.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// One item library of a size, built once and shared by every benchmark.
struct Library {
    // The row count this library was built with; library() uses it as the key.
    const int rows;
    TqxDataSet table;
    // The saved packet. Its size is the byte count that both the packet and the SQLite benchmarks
    // report, so their throughput figures compare.
    QByteArray packet;
    // An in-memory database holding the same rows, owned here and closed by the destructor.
    sqlite3* db = nullptr;
    // Holds every file written for this size. Path() needs it during the constructor body, which
    // is possible because members are built before the body runs.
    QTemporaryDir dir;

    explicit Library(int n) : rows(n)
    {
        table.SetFieldDefs({{u"项目编码"_s, TqxFieldKind::String, 20, false},
                            {u"施工地点"_s, TqxFieldKind::String, 100, false},
                            {u"项目类别"_s, TqxFieldKind::String, 100, false},
                            {u"项目名称"_s, TqxFieldKind::String, 200, true},
                            {u"单位"_s, TqxFieldKind::String, 20, false},
                            {u"单价"_s, TqxFieldKind::Money, 0, false},
                            {u"数量"_s, TqxFieldKind::Float, 0, false},
                            {u"备注"_s, TqxFieldKind::String, 200, false},
                            {u"查询码"_s, TqxFieldKind::String, 50, false}});
        // CreateDataSet comes before the first save, so the "empty" file holds the schema and no
        // rows. It is the table the kvtool import is copied from.
        table.CreateDataSet();
        // The schema alone: what an import starts from.
        writeFile(Path(u"empty"_s), table.SaveToBytes());
        for (int i = 0; i < n; ++i) {
            // Values vary with i: codes A10000+i are unique, prices run from 0 to 999.99,
            // quantities from 0 to 12.25 in steps of 0.25, and every third row has a remark.
            const QVariantList row = {
                QString(u"A"_s + QString::number(10000 + i)),
                kPlaces[i % kPlaces.size()],
                kCategories[(i * 7) % kCategories.size()],
                QString(kWords[i % kWords.size()] + kThings[(i / 11) % kThings.size()] + QString::number(i)),
                kUnits[i % kUnits.size()],
                double((i * 37) % 100000) / 100.0,
                double(i % 50) / 4.0,
                i % 3 == 0 ? u"人工费,不含税"_s : QString(),
                queryCode(i),
            };
            table.AppendRecord(row);
        }
        table.MergeChangeLog();
        packet = table.SaveToBytes();
        writeFile(Path(u"ItemsDB"_s), packet);
        // The same rows go into SQLite in memory, so the comparison works on identical data.
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, kCreateItems, nullptr, nullptr, nullptr);
        InsertInto(db);
    }
    ~Library() { sqlite3_close(db); }

    QString Path(const QString& name) const { return dir.filePath(name); }

    // All rows go in under one transaction with one prepared statement, which is reset after each
    // row. Text is bound with SQLITE_TRANSIENT because the UTF-8 buffer v is destroyed at the end
    // of each column's step.
    void InsertInto(sqlite3* d)
    {
        sqlite3_exec(d, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d, "INSERT INTO items VALUES(?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
        // The walk leaves lib.table at Eof, so each later walk starts with First().
        for (table.First(); !table.Eof(); table.Next()) {
            for (int c = 0; c < 9; ++c) {
                const TqxField* f = table.Fields(c);
                // Columns 5 and 6 (单价, 数量) are numbers and are bound as doubles. Null text fields
                // become SQL NULL.
                if (c == 5 || c == 6) {
                    sqlite3_bind_double(st, c + 1, f->AsFloat());
                } else if (f->IsNull()) {
                    sqlite3_bind_null(st, c + 1);
                } else {
                    const QByteArray v = f->AsString().toUtf8();
                    sqlite3_bind_text(st, c + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                }
            }
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(d, "COMMIT", nullptr, nullptr, nullptr);
    }

    // The rows in a database file of SQLite's own, written once.
    QString SqliteFile()
    {
        const QString path = Path(u"items.sqlite"_s);
        if (!QFile::exists(path)) {
            // VACUUM INTO copies the in-memory database into a new file. The exists check means
            // each library writes it only once.
            const QByteArray sql = "VACUUM INTO '" + QFile::encodeName(path) + "'";
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        }
        return path;
    }

    // The rows as a UTF-8 CSV file with a line of field names, written once.
    QString CsvFile()
    {
        const QString path = Path(u"items.csv"_s);
        if (!QFile::exists(path)) {
            QByteArray csv;
            QStringList names;
            for (int f = 0; f < table.FieldCount(); ++f)
                names.append(table.Fields(f)->FieldName());
            // The first line holds the field names, which is why the shell import passes --skip 1.
            csv += names.join(u',').toUtf8() + '\n';
            for (table.First(); !table.Eof(); table.Next()) {
                for (int f = 0; f < table.FieldCount(); ++f) {
                    if (f > 0)
                        csv += ',';
                    // Every value, numbers included, is written through AsString and quoted as
                    // csvField requires.
                    csv += csvField(table.Fields(f)->AsString());
                }
                csv += '\n';
            }
            writeFile(path, csv);
        }
        return path;
    }

    // An empty database file with the items table, written once.
    QString EmptySqliteFile()
    {
        const QString path = Path(u"empty.sqlite"_s);
        if (!QFile::exists(path)) {
            sqlite3* d = nullptr;
            // Only the items table is created, with no rows. The shell import copies this file and
            // then adds the rows to it.
            sqlite3_open(QFile::encodeName(path).constData(), &d);
            sqlite3_exec(d, kCreateItems, nullptr, nullptr, nullptr);
            sqlite3_close(d);
        }
        return path;
    }
};

Library& library(int rows)
{
    // Libraries are built the first time a size is asked for and live until the program exits.
    // Each size is built once, outside any timed loop, and every benchmark with that argument
    // shares it.
    static std::map<int, std::unique_ptr<Library>> libraries;
    std::unique_ptr<Library>& lib = libraries[rows];
    if (!lib)
        lib = std::make_unique<Library>(rows);
    return *lib;
}

Library& library(benchmark::State& state)
{
    // The row count is set as N, so the Complexity fit is taken against the number of rows.
    state.SetComplexityN(state.range(0));
    return library(int(state.range(0)));
}

// 1,000 to 1,000,000 rows, with the reference library of 50,000 among them.
void Sizes(benchmark::internal::Benchmark* b)
{
    for (const int n : {1000, 10000, 50000, 100000, 1000000})
        b->Arg(n);
    // Complexity() with no argument lets the library choose the best-fitting curve over the five
    // sizes.
    b->Complexity()->Unit(benchmark::kMillisecond);
}

void BM_PacketLoad(benchmark::State& state)
{
    Library& lib = library(state);
    const QString file = lib.Path(u"ItemsDB"_s);
    for (auto _ : state) {
        // Each load uses a fresh dataset, so the figure includes building the table as well as
        // reading the file.
        TqxDataSet t;
        t.LoadFromFile(file);
        benchmark::DoNotOptimize(t.RecordCount());
    }
    state.SetBytesProcessed(state.iterations() * lib.packet.size());
}
BENCHMARK(BM_PacketLoad)->Apply(Sizes);

// Every row read into memory in a form like the table store's: fixed cells
// and one text area.
void BM_SqliteLoad(benchmark::State& state)
{
    Library& lib = library(state);
    const QByteArray file = QFile::encodeName(lib.SqliteFile());
    for (auto _ : state) {
        sqlite3* d = nullptr;
        // Opening and closing the file happen inside the loop, matching LoadFromFile, which also
        // opens its file each time.
        sqlite3_open_v2(file.constData(), &d, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(d, "SELECT * FROM items", -1, &st, nullptr);
        std::vector<quint64> cells;
        QByteArray text;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c) {
                if (c == 5 || c == 6) {
                    // A number cell keeps the bits of the double.
                    cells.push_back(std::bit_cast<quint64>(sqlite3_column_double(st, c)));
                } else {
                    const int n = sqlite3_column_bytes(st, c);
                    // A text cell packs its offset in the shared text area into the low 32 bits
                    // and its length into the high 32. For example, 6 bytes at offset 100 pack as
                    // 100 | 6<<32.
                    cells.push_back(quint64(text.size()) | quint64(n) << 32);
                    text.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), n);
                }
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(d);
        benchmark::DoNotOptimize(cells.data());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * lib.packet.size());
}
BENCHMARK(BM_SqliteLoad)->Apply(Sizes);

void BM_PacketSave(benchmark::State& state)
{
    Library& lib = library(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(lib.table.SaveToBytes());
    state.SetBytesProcessed(state.iterations() * lib.packet.size());
}
BENCHMARK(BM_PacketSave)->Apply(Sizes);

void BM_SqliteSave(benchmark::State& state)
{
    Library& lib = library(state);
    sqlite3_stmt* st = nullptr;
    // The statement is prepared once, outside the loop. The reset after each full scan lets the
    // next iteration read every row again.
    sqlite3_prepare_v2(lib.db, "SELECT * FROM items", -1, &st, nullptr);
    for (auto _ : state) {
        QByteArray out;
        out.reserve(lib.packet.size());
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 9; ++c) {
                if (c == 5 || c == 6) {
                    const double v = sqlite3_column_double(st, c);
                    // Each double is appended as its 8 raw bytes, and text as its bytes with no
                    // separator.
                    out.append(reinterpret_cast<const char*>(&v), 8);
                } else {
                    out.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
                }
            }
        }
        sqlite3_reset(st);
        benchmark::DoNotOptimize(out);
    }
    sqlite3_finalize(st);
    state.SetBytesProcessed(state.iterations() * lib.packet.size());
}
BENCHMARK(BM_SqliteSave)->Apply(Sizes);

// The prefix of the row that comes last in the library's order: the longest walk.
QString lastPrefix(TqxDataSet& t)
{
    t.Last();
    // Last() moves to the last row in the current index order. Codes are lower case, so
    // upper-casing the first four letters (for example "aaab" to "AAAB") makes the search rely on
    // loCaseInsensitive.
    return t.FieldByName(u"查询码"_s)->AsString().left(4).toUpper();
}

void BM_PrefixLocate(benchmark::State& state)
{
    Library& lib = library(state);
    TqxDataSet t;
    t.CloneCursor(lib.table);
    t.SetIndexFieldNames(u"项目类别;项目名称"_s);
    const QString prefix = lastPrefix(t);
    for (auto _ : state) {
        t.First();
        benchmark::DoNotOptimize(t.Locate(u"查询码"_s, prefix, loPartialKey | loCaseInsensitive));
    }
}
BENCHMARK(BM_PrefixLocate)->Apply(Sizes);

void BM_SqlitePrefixLocate(benchmark::State& state)
{
    Library& lib = library(state);
    TqxDataSet t;
    t.CloneCursor(lib.table);
    t.SetIndexFieldNames(u"项目类别;项目名称"_s);
    // SQLite's LIKE ignores case for ASCII letters, so the upper-case pattern finds the lower-case
    // codes, as the case-insensitive Locate does.
    const QByteArray pattern = lastPrefix(t).toUtf8() + '%';
    // The index is created if missing and dropped at the end, so the index-build benchmarks never
    // find a byname already there.
    sqlite3_exec(lib.db, "CREATE INDEX IF NOT EXISTS byname ON items(项目类别, 项目名称)", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // ORDER BY on the indexed columns with LIMIT 1 asks for the first match in index order, which
    // is what Locate returns.
    sqlite3_prepare_v2(lib.db, "SELECT rowid FROM items WHERE 查询码 LIKE ? ORDER BY 项目类别, 项目名称 LIMIT 1", -1,
                       &st, nullptr);
    // SQLITE_STATIC is enough here because pattern outlives the statement, which is finalized
    // before this function returns.
    sqlite3_bind_text(st, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
    for (auto _ : state) {
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(lib.db, "DROP INDEX byname", nullptr, nullptr, nullptr);
}
BENCHMARK(BM_SqlitePrefixLocate)->Apply(Sizes);

void BM_IndexBuild(benchmark::State& state)
{
    Library& lib = library(state);
    TqxDataSet t;
    t.CloneCursor(lib.table);
    for (auto _ : state) {
        t.SetIndexFieldNames(u"项目类别;项目名称"_s);
        // Only building the index is timed. Clearing it with an empty name is paused, so each
        // iteration builds it from nothing.
        state.PauseTiming();
        t.SetIndexFieldNames(QString());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IndexBuild)->Apply(Sizes);

void BM_SqliteIndexBuild(benchmark::State& state)
{
    Library& lib = library(state);
    for (auto _ : state) {
        sqlite3_exec(lib.db, "CREATE INDEX byname ON items(项目类别, 项目名称)", nullptr, nullptr, nullptr);
        // Dropping the index is untimed, so the next CREATE INDEX builds it again from every row.
        state.PauseTiming();
        sqlite3_exec(lib.db, "DROP INDEX byname", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SqliteIndexBuild)->Apply(Sizes);

void BM_FilterReapply(benchmark::State& state)
{
    Library& lib = library(state);
    TqxDataSet t;
    t.CloneCursor(lib.table);
    t.SetIndexFieldNames(u"项目类别;项目名称"_s);
    t.SetFilter(u"项目类别='材料'"_s);
    for (auto _ : state) {
        // Switching the filter off and then on makes each iteration apply it again over every row.
        // RecordCount is read so the result is used.
        t.SetFiltered(false);
        t.SetFiltered(true);
        benchmark::DoNotOptimize(t.RecordCount());
    }
}
BENCHMARK(BM_FilterReapply)->Apply(Sizes);

void BM_SqliteFilter(benchmark::State& state)
{
    Library& lib = library(state);
    // With the index in place, the WHERE clause and ORDER BY can both be served by it, as the
    // filtered table is served by its index.
    sqlite3_exec(lib.db, "CREATE INDEX IF NOT EXISTS byname ON items(项目类别, 项目名称)", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(lib.db, "SELECT rowid FROM items WHERE 项目类别='材料' ORDER BY 项目类别, 项目名称", -1, &st,
                       nullptr);
    for (auto _ : state) {
        std::vector<sqlite3_int64> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
    sqlite3_exec(lib.db, "DROP INDEX byname", nullptr, nullptr, nullptr);
}
BENCHMARK(BM_SqliteFilter)->Apply(Sizes);

// The lookup panel's way: a filter-record handler reading the row's fields.
void BM_FilterRecordReapply(benchmark::State& state)
{
    Library& lib = library(state);
    TqxDataSet t;
    t.CloneCursor(lib.table);
    // The field pointer is fetched once. The handler reads the current row through it while the
    // filter walks the rows, and it matches about 2 rows in 9.
    const TqxField* name = t.FieldByName(u"项目名称"_s);
    const QString keyword = u"安装"_s;
    t.OnFilterRecord = [&](TqxDataSet*, bool& accept) { accept = name->AsString().contains(keyword); };
    for (auto _ : state) {
        t.SetFiltered(false);
        t.SetFiltered(true);
        benchmark::DoNotOptimize(t.RecordCount());
    }
}
BENCHMARK(BM_FilterRecordReapply)->Apply(Sizes);

void BM_SqliteFilterContains(benchmark::State& state)
{
    Library& lib = library(state);
    sqlite3_stmt* st = nullptr;
    // No index helps instr, so each step scans the whole table. This matches the handler, which
    // looks at every row.
    sqlite3_prepare_v2(lib.db, "SELECT rowid FROM items WHERE instr(项目名称, '安装') > 0", -1, &st, nullptr);
    for (auto _ : state) {
        std::vector<sqlite3_int64> rows;
        while (sqlite3_step(st) == SQLITE_ROW)
            rows.push_back(sqlite3_column_int64(st, 0));
        sqlite3_reset(st);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_finalize(st);
}
BENCHMARK(BM_SqliteFilterContains)->Apply(Sizes);

// The two import programs, each run as a script runs it, on a fresh copy of
// an empty table file (the copy is not timed). The figure is the program's
// own processor time, user and system: other builds on the machine stretch
// the wall-clock time, which is reported beside it. Both programs write
// their file through to the disk.
void runImport(benchmark::State& state, const QString& program, const QString& emptyFile, const QString& target,
               const QStringList& args)
{
    // Arguments are converted to bytes first and kept in argBytes. argv is only built once
    // argBytes is complete, so its pointers stay valid.
    std::vector<QByteArray> argBytes{QFile::encodeName(program)};
    for (const QString& a : args)
        argBytes.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& a : argBytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null, so printing costs the child nothing and adds
    // no noise to the benchmark's own output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double wall = 0;
    for (auto _ : state) {
        // Replacing the target with a fresh empty copy each time means every import starts from
        // the same file. Under manual time this part is never counted.
        QFile::remove(target);
        QFile::copy(emptyFile, target);
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        int status = 0;
        rusage usage{};
        // posix_spawn does not search PATH, so the program must be given as a full path. A failed
        // spawn, a signal or a non-zero exit stops the benchmark with an error.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(qPrintable(program + u" failed"_s));
            break;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // For example, 1 s and 250000 µs give 1.25 s.
        const auto seconds = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
        state.SetIterationTime(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    }
    posix_spawn_file_actions_destroy(&actions);
    // The wall time is summed over iterations. kAvgIterations divides it by the iteration count,
    // so the counter shows milliseconds per run.
    state.counters["wall_ms"] = benchmark::Counter(wall * 1000, benchmark::Counter::kAvgIterations);
}

void BM_KvtoolImport(benchmark::State& state)
{
    Library& lib = library(state);
    const QString target = lib.Path(u"imported"_s);
    // kvtool is given the copied target first and then the CSV file to add to it.
    runImport(state, QStringLiteral(KVTOOL_PATH), lib.Path(u"empty"_s), target,
              {u"table"_s, u"import"_s, target, u"--csv"_s, lib.CsvFile()});
}
BENCHMARK(BM_KvtoolImport)->Apply(Sizes)->UseManualTime();

void BM_SqliteShellImport(benchmark::State& state)
{
    Library& lib = library(state);
    const QString shell = QStandardPaths::findExecutable(u"sqlite3"_s);
    if (shell.isEmpty()) {
        state.SkipWithError("the sqlite3 shell is not installed (scripts/bench installs it)");
        return;
    }
    const QString target = lib.Path(u"imported.sqlite"_s);
    // The shell takes the database file, then the whole .import command as one argument. The CSV
    // path is in single quotes and --skip 1 skips the line of field names.
    runImport(state, shell, lib.EmptySqliteFile(), target,
              {target, u".import --csv --skip 1 '"_s + lib.CsvFile() + u"' items"_s});
}
BENCHMARK(BM_SqliteShellImport)->Apply(Sizes)->UseManualTime();

} // namespace

BENCHMARK_MAIN();
