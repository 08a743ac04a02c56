// The platform's preference store over SQLite: every value type comes back
// with the read table's widths and exact bits, strings byte for byte, keys
// are data and never SQL, a write is all or nothing, a busy store is waited
// for, and a store that cannot be read or written fails without losing or
// deleting anything.
#include "tests/Platform/PlatformFixture.h"

#include "PlatformInterface/PreferenceCollection.h"
#include "platform/ios/IPhoneAppPlatform.h"
#include "platform/ios/kit/KitUserDefaults.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using Kel::OperationResult;
using Kel::Preference;
using Kel::PreferenceCollection;
using Kel::PreferenceValue;
using KelTest::TempTree;

namespace {

// Members are built in declaration order, so tree exists before NewPlatform reads tree.Game(), and
// platform exists before path asks it for its bundle; reordering the fields would use them before
// they are made.
struct Store
{
    TempTree tree;
    std::unique_ptr<Kel::IPhoneAppPlatform> platform{NewPlatform()};
    std::string path = Kel::KitUserDefaults::PathForBundle(platform->GetBundle());

    // Each call returns a new platform over the game folder, with null as the first argument, and
    // the caller owns it; Reopen hands it to platform, which frees the one before.
    Kel::IPhoneAppPlatform* NewPlatform() const { return new Kel::IPhoneAppPlatform(nullptr, tree.Game().c_str()); }

    // Another process's view of the store: a platform of its own.
    void Reopen() { platform.reset(NewPlatform()); }

    // Get and Set always use the "app" category, the only one the store accepts (see the last
    // test).
    Preference::ReadValueResult Get(const char* key) const { return platform->GetPreference("app", key); }
    OperationResult Set(const PreferenceCollection& values) const { return platform->SetPreferences("app", values); }

    // A second connection to the file, as another program would open it.
    sqlite3* Connect() const
    {
        // The handle is returned even when the open fails, after the failed EXPECT has been
        // recorded.
        sqlite3* db = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
        return db;
    }
};

// Bits gives a float's or double's raw bit pattern, so NaN payloads and the sign of zero can be
// compared; == cannot do that, since a NaN never equals itself and -0.0 == 0.0.
template <typename T>
T Bits(const PreferenceValue& v);

template <>
uint32_t Bits<uint32_t>(const PreferenceValue& v)
{
    // memcpy copies the object's bytes into the integer of the same size without breaking aliasing
    // rules.
    const float f = v.ToFloatSingle().GetValue();
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

template <>
uint64_t Bits<uint64_t>(const PreferenceValue& v)
{
    const double d = v.ToFloatDouble().GetValue();
    uint64_t bits;
    memcpy(&bits, &d, sizeof(bits));
    return bits;
}

// The value is built from a std::string that knows its length, so zero bytes and bytes that are
// not UTF-8 are stored whole; a const char* would stop at the first zero.
PreferenceValue Bytes(const std::string& bytes)
{
    return PreferenceValue(Kel::SharedPtr<std::string>(new std::string(bytes)));
}

// FloatFromBits and DoubleFromBits make values from exact bit patterns, such as NaN payloads, that
// no literal can state.
float FloatFromBits(uint32_t bits)
{
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

double DoubleFromBits(uint64_t bits)
{
    double d;
    memcpy(&d, &bits, sizeof(d));
    return d;
}

} // anonymous namespace

TEST(PreferenceStore, EveryTypeComesBackWithItsReadWidthAndExactBits)
{
    // All values are written with one Set, then Reopen makes a new platform, so every read comes
    // from the file and not from anything the first platform held.
    Store s;
    PreferenceCollection values;
    values.Add("bool", PreferenceValue(true));
    values.Add("int8", PreferenceValue(int8_t(-5)));
    values.Add("int16", PreferenceValue(int16_t(-32768)));
    values.Add("int32", PreferenceValue(INT32_MIN));
    values.Add("int64", PreferenceValue(INT64_MIN));
    values.Add("uint8", PreferenceValue(uint8_t(255)));
    values.Add("uint16", PreferenceValue(uint16_t(65535)));
    values.Add("uint32", PreferenceValue(UINT32_MAX));
    values.Add("uint64", PreferenceValue(UINT64_MAX));
    values.Add("float", PreferenceValue(FloatFromBits(0x7fc12345))); // a NaN with a payload
    values.Add("tiny", PreferenceValue(FloatFromBits(0x00000001)));
    values.Add("double", PreferenceValue(DoubleFromBits(0xfff8000000000abcull)));
    // -0.0 == 0.0, so only the bit comparison below shows that the sign came back.
    values.Add("negzero", PreferenceValue(-0.0));
    // The explicit length 5 keeps the inner zero bytes here and the trailing zero byte of "tail".
    values.Add("zeros", Bytes(std::string("a\0b\0c", 5)));
    values.Add("tail", Bytes(std::string("tail\0", 5)));
    values.Add("latin1", Bytes("caf\xe9"));
    values.Add("empty", Bytes(""));
    ASSERT_TRUE(s.Set(values).HasSucceeded());
    s.Reopen();

    struct Case { const char* key; int type; };
    // Each case names the type the read must report; every one matches the written type except
    // int8, which reads back as a signed 32-bit value.
    const Case cases[] = {
        { "bool", PreferenceValue::kTypeBoolean },
        { "int8", PreferenceValue::kTypeSignedInt32 }, // "c" reads back widened
        { "int16", PreferenceValue::kTypeSignedInt16 },
        { "int32", PreferenceValue::kTypeSignedInt32 },
        { "int64", PreferenceValue::kTypeSignedInt64 },
        { "uint8", PreferenceValue::kTypeUnsignedInt8 },
        { "uint16", PreferenceValue::kTypeUnsignedInt16 },
        { "uint32", PreferenceValue::kTypeUnsignedInt32 },
        { "uint64", PreferenceValue::kTypeUnsignedInt64 },
        { "float", PreferenceValue::kTypeFloatSingle },
        { "tiny", PreferenceValue::kTypeFloatSingle },
        { "double", PreferenceValue::kTypeFloatDouble },
        { "negzero", PreferenceValue::kTypeFloatDouble },
        { "zeros", PreferenceValue::kTypeString },
        { "tail", PreferenceValue::kTypeString },
        { "latin1", PreferenceValue::kTypeString },
        { "empty", PreferenceValue::kTypeString },
    };
    for (const Case& c : cases)
    {
        const Preference::ReadValueResult r = s.Get(c.key);
        ASSERT_TRUE(r.HasSucceeded()) << c.key << ": " << r.GetMessage();
        EXPECT_EQ(c.type, r.GetValue().GetType()) << c.key;
        const PreferenceValue& written = values.GetByKey(c.key)->GetValue();
        // Floats are compared by bits, so NaN payloads and negative zero count. Other types are
        // compared after converting the written value to the read type, so int8 -5 is compared as
        // a signed 32-bit -5.
        if (PreferenceValue::kTypeFloatSingle == c.type)
        {
            EXPECT_EQ(Bits<uint32_t>(written), Bits<uint32_t>(r.GetValue())) << c.key;
        }
        else if (PreferenceValue::kTypeFloatDouble == c.type)
        {
            EXPECT_EQ(Bits<uint64_t>(written), Bits<uint64_t>(r.GetValue())) << c.key;
        }
        else
        {
            EXPECT_EQ(written.ToValueType(c.type).GetValue(), r.GetValue()) << c.key;
        }
    }
    // Widening keeps the value and sign, and UINT64_MAX keeps all 64 bits rather than wrapping to
    // -1.
    EXPECT_EQ(-5, s.Get("int8").GetValue().ToSignedInt32().GetValue());
    EXPECT_EQ(UINT64_MAX, s.Get("uint64").GetValue().ToUnsignedInt64().GetValue());
}

TEST(PreferenceStore, KeysAreDataAndNeverSQL)
{
    Store s;
    // The keys hold SQL text that would end a statement and drop the table, LIKE's wildcards % and
    // _, a blank, double quotes and a UTF-8 accented name; they get the values 1 to 6 in that
    // order.
    const char* keys[] = { "'); DROP TABLE defaults; --", "%", "_", "a b", "\"quoted\"", "caf\xc3\xa9" };
    PreferenceCollection values;
    int n = 0;
    for (const char* key : keys)
    {
        values.Add(key, PreferenceValue(int32_t(++n)));
    }
    ASSERT_TRUE(s.Set(values).HasSucceeded());
    n = 0;
    for (const char* key : keys)
    {
        const Preference::ReadValueResult r = s.Get(key);
        ASSERT_TRUE(r.HasSucceeded()) << key;
        EXPECT_EQ(++n, r.GetValue().ToSignedInt32().GetValue()) << key;
    }
    // Keys that were never stored must come back not-found, so the stored "%" and "_" are matched
    // as plain text and not as patterns.
    EXPECT_TRUE(s.Get("x").WasValueNotFound()) << "'%' is no pattern";
    EXPECT_TRUE(s.Get("abc").WasValueNotFound()) << "'_' is no pattern";

    // The table is there, with one row per key.
    sqlite3* db = s.Connect();
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT count(*) FROM defaults", -1, &count, nullptr));
    ASSERT_EQ(SQLITE_ROW, sqlite3_step(count));
    // Six rows for six keys shows that the key text ran no SQL and that each key is one row.
    EXPECT_EQ(6, sqlite3_column_int(count, 0));
    sqlite3_finalize(count);
    sqlite3_close(db);

    const char* deleted[] = { "%", "_" };
    // DeletePreferences takes an array and its count; deleting two keys leaves the others
    // readable.
    EXPECT_TRUE(s.platform->DeletePreferences("app", deleted, 2).HasSucceeded());
    EXPECT_TRUE(s.Get("%").WasValueNotFound());
    EXPECT_TRUE(s.Get("a b").HasSucceeded());
}

TEST(PreferenceStore, AWriteThatFailsLeavesNothingOfItself)
{
    Store s;
    PreferenceCollection before;
    before.Add("a", PreferenceValue(int32_t(1)));
    ASSERT_TRUE(s.Set(before).HasSucceeded());

    // Another program's trigger refuses one key of the next write.
    sqlite3* db = s.Connect();
    // The trigger lives in the file, so the platform's connection meets it once it reads the
    // schema again; RAISE(ABORT) fails the insert of 'poison' only.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE INSERT ON defaults WHEN NEW.key = 'poison' "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END", nullptr, nullptr, nullptr));
    sqlite3_close(db);

    PreferenceCollection values;
    values.Add("a", PreferenceValue(int32_t(2)));
    values.Add("poison", PreferenceValue(int32_t(3)));
    values.Add("c", PreferenceValue(int32_t(4)));
    // Reopen so the platform's own connection reads the schema that now holds the trigger.
    s.Reopen(); // the store reads the new schema
    // The entries go in order a, poison, c; since a is still 1 and c is absent afterwards, the
    // three are written as one unit that fails whole.
    const OperationResult result = s.Set(values);
    EXPECT_TRUE(result.HasFailed());
    EXPECT_STREQ("Failed to write all preferences to storage.", result.GetMessage());
    EXPECT_EQ(1, s.Get("a").GetValue().ToSignedInt32().GetValue()) << "the earlier value stays";
    EXPECT_TRUE(s.Get("c").WasValueNotFound()) << "nothing after the failed entry either";
}

TEST(PreferenceStore, ABusyStoreIsWaitedForThenWritten)
{
    Store s;
    PreferenceCollection first;
    first.Add("a", PreferenceValue(int32_t(1)));
    ASSERT_TRUE(s.Set(first).HasSucceeded());

    // Another instance of the game holds the write lock for a moment.
    sqlite3* db = s.Connect();
    // BEGIN EXCLUSIVE on the second connection holds the write lock until the thread commits 200
    // ms later; Set must wait for it rather than fail.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    std::thread other([db] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // Only this thread uses db while the lock is held, and the main thread touches only the
        // platform's connection.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    PreferenceCollection second;
    second.Add("b", PreferenceValue(int32_t(2)));
    const OperationResult waited = s.Set(second);
    // Join before closing db, so the COMMIT has finished first.
    other.join();
    sqlite3_close(db);
    EXPECT_TRUE(waited.HasSucceeded()) << waited.GetMessage();
    EXPECT_TRUE(s.Get("b").HasSucceeded());
}

TEST(PreferenceStore, AStoreThatStaysLockedFailsToSaveAndToDelete)
{
    Store s;
    PreferenceCollection first;
    first.Add("a", PreferenceValue(int32_t(1)));
    ASSERT_TRUE(s.Set(first).HasSucceeded());
    // The busy timeout drops to 50 ms, so both calls below give up while the lock is still held,
    // instead of waiting.
    s.platform->GetUserDefaults().SetBusyTimeout(50);

    sqlite3* db = s.Connect();
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));
    PreferenceCollection second;
    second.Add("a", PreferenceValue(int32_t(2)));
    const OperationResult result = s.Set(second);
    const char* keys[] = { "a" };
    const OperationResult deleted = s.platform->DeletePreferences("app", keys, 1);
    // The lock is released only after both the save and the delete have returned.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_TRUE(result.HasFailed());
    EXPECT_STREQ("Failed to save preferences to storage.", result.GetMessage());
    EXPECT_STREQ("Failed to delete preferences from storage.", deleted.GetMessage());
    // After the lock is gone, the value from before, 1, is still there, so neither failed call
    // changed it.
    EXPECT_EQ(1, s.Get("a").GetValue().ToSignedInt32().GetValue());
}

TEST(PreferenceStore, AFileThatIsNoStoreFailsAndIsKept)
{
    Store s;
    const std::string garbage(4096, 'x');
    // A text prefix and 4096 'x's make a file that is not an SQLite database; Reopen makes a
    // platform that opens it.
    s.tree.Write(s.path, "not a database " + garbage);
    s.Reopen();

    const Preference::ReadValueResult read = s.Get("a");
    EXPECT_TRUE(read.HasFailed());
    // A store that cannot be read is a failure but not a not-found, so a caller can tell the two
    // apart.
    EXPECT_FALSE(read.WasValueNotFound());
    EXPECT_STREQ("Failed to access NSUserDefaults.", read.GetMessage());
    PreferenceCollection values;
    values.Add("a", PreferenceValue(int32_t(1)));
    EXPECT_STREQ("Failed to access NSUserDefaults.", s.Set(values).GetMessage());
    const char* keys[] = { "a" };
    EXPECT_STREQ("Failed to access NSUserDefaults.", s.platform->DeletePreferences("app", keys, 1).GetMessage());
    // The contents are compared byte for byte after the read, write and delete, so none of them
    // replaced or cut the file.
    EXPECT_EQ("not a database " + garbage, TempTree::Read(s.path)) << "the file is never replaced";

    // A store that cannot be opened at all (its name is taken by a folder).
    Store folder;
    // Writing a file under path makes path a folder, so the store cannot be opened there.
    folder.tree.Write(folder.path + "/inside", "");
    folder.Reopen();
    EXPECT_STREQ("Failed to access NSUserDefaults.", folder.Get("a").GetMessage());
    EXPECT_STREQ("Failed to access NSUserDefaults.", folder.Set(values).GetMessage());
    EXPECT_TRUE(TempTree::IsDirectory(folder.path));
}

TEST(PreferenceStore, OnlyTheAppCategoryIsStoredAndOddValuesAreNamed)
{
    Store s;
    PreferenceCollection values;
    values.Add("a", PreferenceValue(int32_t(1)));
    EXPECT_STREQ("Category name 'ui' is not supported on this platform.", s.platform->SetPreferences("ui", values).GetMessage());
    // A null category is named as '' in the message.
    EXPECT_STREQ("Category name '' is not supported on this platform.", s.platform->GetPreference(nullptr, "a").GetMessage());
    EXPECT_TRUE(s.Get("a").WasValueNotFound()) << "nothing was stored";
    const char* keys[] = { "a" };
    // A count of zero and a null array are refused with the same message.
    EXPECT_STREQ("Preference key name array cannot be null or empty.", s.platform->DeletePreferences("app", keys, 0).GetMessage());
    EXPECT_STREQ("Preference key name array cannot be null or empty.", s.platform->DeletePreferences("app", nullptr, 1).GetMessage());
    // Deleting a key that is not stored still succeeds.
    EXPECT_TRUE(s.platform->DeletePreferences("app", keys, 1).HasSucceeded()) << "a missing key is no error";

    // A row another program wrote with a type this store does not read.
    ASSERT_TRUE(s.Set(values).HasSucceeded());
    sqlite3* db = s.Connect();
    // Rows are inserted with all three columns: 'list' with the type text 'NSArray', which a read
    // reports by name as unsupported, and 'broken' with type 'd' but a text value, which fails
    // with the access message instead.
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "INSERT INTO defaults VALUES ('list', 'NSArray', x'00'), "
                                          "('broken', 'd', 'text')", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    EXPECT_STREQ("Preference value was found, but it cannot be returned because it is of unsupported type: NSArray",
                 s.Get("list").GetMessage());
    EXPECT_STREQ("Failed to access NSUserDefaults.", s.Get("broken").GetMessage());
    // Rows of other keys stay readable next to the unreadable ones.
    EXPECT_TRUE(s.Get("a").HasSucceeded());
}
