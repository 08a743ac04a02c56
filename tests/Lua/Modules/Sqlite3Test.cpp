// The sqlite3 module as games use it (lsqlite3's interface): exec with a row
// callback, prepared statements, the row iterators, result codes and
// messages; databases kept inside the game's folders; Lua errors inside
// callbacks; statements that outlive their database.
#include "tests/Support/HeadlessGame.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include <ftw.h>
#include <unistd.h>

using Kel::Test::HeadlessGame;

namespace {

// Callback for the nftw walk in TearDown: remove deletes files and empty folders, and a nonzero
// answer on failure stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

// A game whose user data lives in a temporary folder of its own.
class Sqlite3 : public ::testing::Test
{
protected:
    // mkdtemp fills in the X's of the writable array in place. XDG_DATA_HOME is pointed at the new
    // folder before the game is made. Whether the variable was set at all is kept apart from its
    // value, so TearDown can unset it instead of leaving it empty. main.lua only requires sqlite3,
    // and each test then runs its own code in the started game.
    void SetUp() override
    {
        char folder[] = "/tmp/kel-sqlite3-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(folder));
        fData = folder;
        const char* saved = getenv("XDG_DATA_HOME");
        fHadData = saved != nullptr;
        fSavedData = saved ? saved : "";
        setenv("XDG_DATA_HOME", fData.c_str(), 1);
        g.reset(new HeadlessGame());
        g->Write("main.lua", "sqlite3 = require 'sqlite3'");
        ASSERT_TRUE(g->Start());
        // The documents folder as the game reports it; tests use it to look at files on disk and
        // to build paths inside it.
        docs = g->Eval("system.pathForFile(nil, system.DocumentsDirectory)");
    }

    // The game is destroyed first, so it is gone before its data folder is removed. FTW_DEPTH
    // visits a folder's entries before the folder itself, which remove needs because it deletes
    // only empty folders, and FTW_PHYS does not follow links.
    void TearDown() override
    {
        g.reset();
        fHadData ? setenv("XDG_DATA_HOME", fSavedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
        nftw(fData.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

    std::unique_ptr<HeadlessGame> g;
    std::string docs;

private:
    std::string fData;
    std::string fSavedData;
    bool fHadData = false;
};

} // anonymous namespace

// Results answers the returned values separated by spaces, as the expectations show. step answers
// 101 (SQLITE_DONE) for an INSERT, and three rows were inserted, so the last rowid and the total
// changes are both 3. The blob keeps its embedded zero byte (length 3), the text keeps its 0xFF
// byte, a bound nil is NULL, and bind_names matches :name and $score by their names without the
// prefix.
TEST_F(Sqlite3, StatementsBindStepAndReadRows)
{
    g->Run(R"(
db = assert(sqlite3.open(system.pathForFile('game.db', system.DocumentsDirectory)))
assert(db:exec('CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB)') == sqlite3.OK)
local insert = db:prepare('INSERT INTO t (name, score, data) VALUES (?, ?, ?)')
insert:bind(1, 'ann') insert:bind(2, 1.5) insert:bind_blob(3, 'x\0y')
stepped = insert:step()
insert:reset()
assert(insert:bind_values('b\255', 2, nil) == sqlite3.OK)
insert:step()
insert:finalize()
named = db:prepare('INSERT INTO t (name, score) VALUES (:name, $score)')
named:bind_names({ name = 'cy', score = -0.25 })
named:step()
named:finalize()
)");
    EXPECT_EQ("101 3 3", g->Results("return stepped, db:last_insert_rowid(), db:total_changes()"));
    EXPECT_EQ("1|ann|1.5|3 2|b\xff|2|nil 3|cy|-0.25|nil",
              g->Results("local out = {} for r in db:rows('SELECT id, name, score, length(data) FROM t ORDER BY id') do "
                         "out[#out + 1] = table.concat({ r[1], r[2], r[3], tostring(r[4]) }, '|') end "
                         "return table.concat(out, ' ')"));
    EXPECT_EQ("ann:x\\0y b\xff:nil cy:nil",
              g->Results("local out = {} for r in db:nrows('SELECT name, data FROM t') do "
                         "out[#out + 1] = r.name .. ':' .. (r.data and r.data:gsub('%z', '\\\\0') or 'nil') end "
                         "return table.concat(out, ' ')"));
    // urows hands each column over as a separate loop value: ids 1 + 2 + 3 give 6, and the first
    // score is ann's 1.5.
    EXPECT_EQ("6 1.5", g->Results("local s = 0 local f for id, score in db:urows('SELECT id, score FROM t') do "
                                  "s = s + id f = f or score end return s, f"));

    // A statement kept by the game: its columns, and a second round of rows.
    g->Run("q = db:prepare('SELECT id AS n, name FROM t WHERE id < ?') q:bind(1, 3)");
    // get_name and get_type count columns from 0, while get_names is a Lua list counted from 1;
    // the type is the declared column type, and the alias n is the column's name.
    EXPECT_EQ("2 n name INTEGER", g->Results("return q:columns(), q:get_name(0), q:get_names()[2], q:get_type(0)"));
    // 100 is SQLITE_ROW: the first row, id 1, has been read and can be fetched as a list, by name
    // or by index.
    EXPECT_EQ("100 1 ann 1 ann", g->Results("local code = q:step() local v = q:get_values() "
                                            "local named = q:get_named_values() return code, v[1], v[2], named.n, q:get_value(1)"));
    // nrows goes on after the row step read; a round that ends resets the
    // statement for the next one.
    EXPECT_EQ("1 2", g->Results("local c = 0 for r in q:nrows() do c = c + 1 end "
                                "local d = 0 for r in q:rows() do d = d + 1 end return c, d"));
    // Column 5 of a two-column result is refused, and the message gives the valid range.
    EXPECT_TRUE(Kel::Test::Contains(g->Results("return pcall(q.get_value, q, 5)"), "index out of range [0..1]"));
    EXPECT_EQ("true", g->Results("return q:finalize() == sqlite3.OK"));
}

TEST_F(Sqlite3, ExecCallsBackForEveryRowAndReportsErrors)
{
    // The first row holds a NULL and the second a real and a text value, so the callback meets
    // both a nil and a number.
    g->Run("db = sqlite3.open_memory() db:exec('CREATE TABLE t (a, b); INSERT INTO t VALUES (1, NULL), (2.5, \"x\")')");
    // The callback receives the user data given as exec's third argument, the column count, the
    // values with NULL as nil, and the column names; answering 0 lets exec go on to the next row.
    EXPECT_EQ("0 ud:2:1:nil:a:b ud:2:2.5:x:a:b",
              g->Results("local out = {} "
                         "local code = db:exec('SELECT * FROM t', function(u, n, values, names) "
                         "out[#out + 1] = table.concat({ u, n, values[1], tostring(values[2]), names[1], names[2] }, ':') "
                         "return 0 end, 'ud') "
                         "return code, table.concat(out, ' ')"));
    // Answering 1 stops exec after the first row, and exec returns 4 (SQLITE_ABORT).
    EXPECT_EQ("4 1", g->Results("local calls = 0 local code = db:exec('SELECT * FROM t', function() "
                                "calls = calls + 1 return 1 end) return code, calls"))
        << "a callback that does not answer 0 aborts";
    // A syntax error returns 1 (SQLITE_ERROR) and leaves SQLite's message and code on the
    // database.
    EXPECT_EQ("1 near \"nonsense\": syntax error 1",
              g->Results("return db:exec('nonsense'), db:errmsg(), db:errcode()"));
    // A failing prepare answers nil and the code instead of raising.
    EXPECT_EQ("nil 1", g->Results("return db:prepare('SELECT * FROM missing')"));

    // A Lua error in the callback stops the statement and reaches the game
    // after SQLite is done; the database stays usable.
    const std::string failed = g->Results("return pcall(db.exec, db, 'SELECT * FROM t', function() error('boom') end)");
    // find("false ") == 0 means the pcall answer starts with false, so the error reached the
    // caller.
    EXPECT_EQ(0u, failed.find("false ")) << failed;
    EXPECT_TRUE(Kel::Test::Contains(failed, "boom")) << failed;
    // After the interrupted exec, the same table is read again in full.
    EXPECT_EQ("2", g->Results("local n = 0 for r in db:rows('SELECT * FROM t') do n = n + 1 end return n"));
    // rows raises, with SQLite's message, on a statement that cannot be prepared.
    const std::string bad = g->Results("return pcall(function() for r in db:rows('SELECT * FROM nowhere') do end end)");
    EXPECT_TRUE(Kel::Test::Contains(bad, "no such table: nowhere")) << bad;
}

// 14 is SQLITE_CANTOPEN. Absolute paths outside the folders, relative names that climb out with
// .., and URI names are all refused with a message giving the reason. Opening the documents folder
// itself is refused too, but only the start of that answer is checked, because the message holds
// the folder's path.
TEST_F(Sqlite3, DatabasesStayInsideTheGamesFolders)
{
    struct Case { const char* name; const char* expected; };
    const Case refused[] = {
        { "'/etc/zolvin.db'", "nil 14 unable to open database file: '/etc/zolvin.db' is outside the game's folders" },
        { "'../../../escape.db'", "nil 14 unable to open database file: '../../../escape.db' is outside the game's folders" },
        { "'file:x.db?mode=rwc'", "nil 14 unable to open database file: URI file names are not supported" },
        { "system.pathForFile(nil, system.DocumentsDirectory)", nullptr },
    };
    for (const Case& c : refused)
    {
        const std::string result = g->Results(std::string("return sqlite3.open(") + c.name + ")");
        if (c.expected)
        {
            EXPECT_EQ(c.expected, result) << c.name;
        }
        else
        {
            EXPECT_EQ(0u, result.find("nil 14 ")) << c.name << ": " << result;
        }
    }

    // A relative name is a file of the documents folder.
    EXPECT_EQ("0", g->Results("local db = sqlite3.open('notes.db') local code = db:exec('CREATE TABLE n (x)') "
                              "db:close() return code"));
    // access answers 0 only if the file now exists.
    EXPECT_EQ(0, access((docs + "/notes.db").c_str(), F_OK));

    // ATTACH and VACUUM INTO write files: only inside the folders.
    g->Run("db = sqlite3.open(system.pathForFile('main.db', system.DocumentsDirectory)) db:exec('CREATE TABLE t (x)')");
    // 23 is SQLITE_AUTH: both statements are denied, and the next line checks that no file
    // appeared.
    EXPECT_EQ("23 23", g->Results("return db:exec(\"ATTACH '/tmp/elsewhere.db' AS x\"), "
                                  "db:exec(\"VACUUM INTO '/tmp/elsewhere.db'\")"));
    EXPECT_NE(0, access("/tmp/elsewhere.db", F_OK));
    // The same statements succeed when their target lies in the documents folder.
    EXPECT_EQ("0 0", g->Results("return db:exec(\"ATTACH '" + docs + "/other.db' AS o\"), "
                                "db:exec(\"VACUUM INTO '" + docs + "/copy.db'\")"));
    // Changing the folder for temporary files is denied in the same way.
    EXPECT_EQ("23", g->Results("return db:exec(\"PRAGMA temp_store_directory = '/tmp'\")"));
    EXPECT_EQ("true true", g->Results("return sqlite3.open(':memory:'):isopen(), sqlite3.open_memory():isopen()"));

    // A database shipped in the game's folder is read, never written.
    sqlite3* shipped = nullptr;
    // The test writes levels.db through the C API into g->Path(), which the game reaches as
    // system.ResourceDirectory; the result of sqlite3_exec is ignored because the read below would
    // show a failure anyway.
    ASSERT_EQ(SQLITE_OK, sqlite3_open((g->Path() + "/levels.db").c_str(), &shipped));
    sqlite3_exec(shipped, "CREATE TABLE levels (n); INSERT INTO levels VALUES (7)", nullptr, nullptr, nullptr);
    sqlite3_close(shipped);
    // The read gives 7, and the insert answers 8 (SQLITE_READONLY).
    EXPECT_EQ("7 8", g->Results("local db = sqlite3.open(system.pathForFile('levels.db', system.ResourceDirectory)) "
                                "local n for v in db:urows('SELECT n FROM levels') do n = v end "
                                "return n, db:exec('INSERT INTO levels VALUES (8)')"));
}

// Closing the database answers 0 and also closes the statement the game kept. After that, both
// refuse use with a Lua error and print as closed, and finalizing the closed statement still
// answers 0.
TEST_F(Sqlite3, StatementsCloseWithTheirDatabase)
{
    g->Run("db = sqlite3.open_memory() db:exec('CREATE TABLE t (a)') "
           "kept = db:prepare('SELECT * FROM t') iterator = db:nrows('SELECT * FROM t')");
    EXPECT_EQ("0 false false", g->Results("return db:close(), kept:isopen(), db:isopen()"));
    EXPECT_TRUE(Kel::Test::Contains(g->Results("return pcall(kept.step, kept)"), "attempt to use closed sqlite3 statement"));
    EXPECT_TRUE(Kel::Test::Contains(g->Results("return pcall(db.exec, db, 'SELECT 1')"),
                                    "attempt to use closed sqlite3 database"));
    EXPECT_EQ("0 sqlite virtual machine (closed) sqlite database (closed)",
              g->Results("return kept:finalize(), tostring(kept), tostring(db)"));

    // Dropped without closing: the collector finalizes statements and closes
    // the database, in whichever order it finds them.
    g->Run("for i = 1, 20 do local d = sqlite3.open_memory() d:exec('CREATE TABLE t (a)') "
           "local s = d:prepare('SELECT * FROM t') if i % 2 == 0 then s = nil end end "
           "kept, iterator, db = nil collectgarbage() collectgarbage()");
    // complete checks whether the text ends a statement: 'SELECT' lacks the semicolon.
    EXPECT_EQ("true", g->Results("return sqlite3.complete('SELECT 1;') and not sqlite3.complete('SELECT')"));
    // version answers the linked SQLite library's own version string.
    EXPECT_EQ(std::string(sqlite3_libversion()), g->Results("return sqlite3.version()"));
}
