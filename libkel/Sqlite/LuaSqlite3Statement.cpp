/*
 * Wraps prepared SQLite statements as Lua userdata. Each box holds its sqlite3_stmt and a pointer
 * to the database box, sits in that database's doubly linked list of open statements (newest
 * first), and keeps a registry reference to the database userdata so the database outlives it.
 * Every method except isopen, finalize, __gc and __tostring reaches the statement through Open,
 * which raises once the box is finalized. Finalize unlinks the box and clears it, and running it
 * again does nothing. The row iterators step the statement on each call and finalize temporary
 * statements when the rows run out.
 */
#include "Sqlite/LuaSqlite3Statement.h"

#include "Lua/LuaArgs.h"
#include "Lua/LuaStackGuard.h"
#include "Sqlite/LuaSqlite3.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

extern "C" {
#include "lua.h"
#include "lauxlib.h"
}

namespace Kel {

// Registry key of the statement metatable; Box checks userdata against it, so Initialize must have
// run before Push creates any statement.
const char LuaSqlite3Statement::kMetatableName[] = "sqlite3.statement";

namespace {

// Integers a double holds exactly: bound as integers, so that 1 is stored
// as the integer 1, not the real 1.0.
const double kExactIntegerLimit = 9007199254740992.0; // 2^53

// Raises for anything that is not a statement, but returns finalized boxes too, for the methods
// that must still work after finalize.
LuaSqlite3Statement* Box(lua_State* L, int index)
{
    return static_cast<LuaSqlite3Statement*>(luaL_checkudata(L, index, LuaSqlite3Statement::kMetatableName));
}

// The live statement at argument 1, raising if it was finalized.
sqlite3_stmt* Open(lua_State* L)
{
    return LuaSqlite3Statement::Check(L, 1)->fStatement;
}

// A 0-based column index of the current statement, checked.
int ColumnArgument(lua_State* L, sqlite3_stmt* statement, int arg)
{
    // A statement with no result columns, such as an INSERT, has a count of 0, so every index
    // fails with the range "[0..-1]".
    const int count = sqlite3_column_count(statement);
    // The bounds keep the value within int, so the cast at the return cannot truncate.
    const lua_Integer column = LuaArgs::CheckInteger(L, arg, -0x7fffffff, 0x7fffffff);
    if (column < 0 || column >= count)
    {
        LuaArgs::ArgError(L, arg, "index out of range [0..%d]", count - 1);
    }
    return (int)column;
}

// SQLite answers null for some names and for the declared type of an expression column; these
// become nil rather than an empty string.
void PushTextOrNil(lua_State* L, const char* text)
{
    if (text)
    {
        lua_pushstring(L, text);
    }
    else
    {
        lua_pushnil(L);
    }
}

// Column names, declared types or values: as an array, unpacked, or (for
// names and types) by name.
enum ColumnPart
{
    kNames,
    kTypes,
    kValues,
};

void PushColumnPart(lua_State* L, sqlite3_stmt* statement, int column, ColumnPart part)
{
    switch (part)
    {
        case kNames:
            PushTextOrNil(L, sqlite3_column_name(statement, column));
            break;
        case kTypes:
            PushTextOrNil(L, sqlite3_column_decltype(statement, column));
            break;
        case kValues:
            LuaSqlite3Statement::PushColumn(L, statement, column);
            break;
    }
}

// Columns go to table slots 1..count, so column 0 lands at [1]; unpacked, they are returned as
// count separate values.
int PushColumns(lua_State* L, ColumnPart part, bool unpacked)
{
    sqlite3_stmt* statement = Open(L);
    const int count = sqlite3_column_count(statement);
    if (unpacked)
    {
        // A wide result can need more stack slots than Lua guarantees to a C function, so room is
        // checked first.
        luaL_checkstack(L, count, "too many columns");
        for (int i = 0; i < count; ++i)
        {
            PushColumnPart(L, statement, i, part);
        }
        return count;
    }
    lua_createtable(L, count, 0);
    for (int i = 0; i < count; ++i)
    {
        PushColumnPart(L, statement, i, part);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Keys are column names, so duplicate names keep the last column: "SELECT 1 AS x, 2 AS x" gives {
// x = 2 }. Columns whose name is null are left out.
int PushNamedColumns(lua_State* L, ColumnPart part)
{
    sqlite3_stmt* statement = Open(L);
    const int count = sqlite3_column_count(statement);
    lua_createtable(L, 0, count);
    for (int i = 0; i < count; ++i)
    {
        const char* name = sqlite3_column_name(statement, i);
        if (name)
        {
            PushColumnPart(L, statement, i, part);
            lua_setfield(L, -2, name);
        }
    }
    return 1;
}

// The methods -------------------------------------------------------------

int IsOpen(lua_State* L)
{
    // Goes through Box instead of Check, so a finalized statement answers false instead of
    // raising.
    lua_pushboolean(L, nullptr != Box(L, 1)->fDatabase);
    return 1;
}

int Step(lua_State* L)
{
    // The raw result code is returned and no error is raised; callers compare it with sqlite3.ROW,
    // sqlite3.DONE and the error codes.
    lua_pushinteger(L, sqlite3_step(Open(L)));
    return 1;
}

int Reset(lua_State* L)
{
    lua_pushinteger(L, sqlite3_reset(Open(L)));
    return 1;
}

int FinalizeMethod(lua_State* L)
{
    // A second call returns OK, because Finalize returns early once the box is cleared.
    lua_pushinteger(L, Box(L, 1)->Finalize(L));
    return 1;
}

int Columns(lua_State* L)
{
    lua_pushinteger(L, sqlite3_column_count(Open(L)));
    return 1;
}

int BindOne(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    // Parameters count from 1; an index past the statement's parameters comes back from SQLite as
    // a range error code.
    const lua_Integer n = LuaArgs::CheckInteger(L, 2, 1, 0x7fffffff);
    // The value is argument 3. When it is absent, the value is LUA_TNONE, so NULL is bound.
    lua_pushinteger(L, LuaSqlite3Statement::Bind(L, statement, (int)n, 3));
    return 1;
}

int BindBlob(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    const lua_Integer n = LuaArgs::CheckInteger(L, 2, 1, 0x7fffffff);
    size_t length = 0;
    const char* bytes = LuaArgs::CheckString(L, 3, &length);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the Lua string may be collected afterwards.
    lua_pushinteger(L, sqlite3_bind_blob64(statement, (int)n, bytes, length, SQLITE_TRANSIENT));
    return 1;
}

int BindValues(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    // The statement itself is argument 1, so values start at argument 2 and parameter n takes
    // argument n + 1.
    const int given = lua_gettop(L) - 1;
    const int expected = sqlite3_bind_parameter_count(statement);
    if (given != expected)
    {
        LuaArgs::Raise(L, "incorrect number of parameters to bind (%d given, %d to bind)", given, expected);
    }
    for (int n = 1; n <= given; ++n)
    {
        const int rc = LuaSqlite3Statement::Bind(L, statement, n, n + 1);
        // Binding stops at the first failure and returns its code; parameters already bound keep
        // their values.
        if (SQLITE_OK != rc)
        {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int BindNames(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    LuaArgs::CheckTable(L, 2);
    const int count = sqlite3_bind_parameter_count(statement);
    for (int n = 1; n <= count; ++n)
    {
        // ":name", "$name" and "@name" by their name, "?" by position.
        const char* name = sqlite3_bind_parameter_name(statement, n);
        // SQLite reports names with their prefix, so the key drops the first character: ":id"
        // looks up t.id. Nameless "?" parameters, and "?NNN" ones, are looked up as t[n]. For
        // "SELECT :a, ?", parameter 1 reads t.a and parameter 2 reads t[2]. A missing key gives
        // nil, which binds NULL.
        if (name && (':' == name[0] || '$' == name[0] || '@' == name[0]))
        {
            lua_getfield(L, 2, name + 1);
        }
        else
        {
            lua_rawgeti(L, 2, n);
        }
        // The looked-up value is on top of the stack; it is popped before any return, so each
        // round leaves the stack as it found it.
        const int rc = LuaSqlite3Statement::Bind(L, statement, n, lua_gettop(L));
        lua_pop(L, 1);
        if (SQLITE_OK != rc)
        {
            lua_pushinteger(L, rc);
            return 1;
        }
    }
    lua_pushinteger(L, SQLITE_OK);
    return 1;
}

int BindParameterCount(lua_State* L)
{
    lua_pushinteger(L, sqlite3_bind_parameter_count(Open(L)));
    return 1;
}

int BindParameterName(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    const lua_Integer n = LuaArgs::CheckInteger(L, 2, 1, 0x7fffffff);
    PushTextOrNil(L, sqlite3_bind_parameter_name(statement, (int)n));
    return 1;
}

int GetName(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    // Column indexes here count from 0, unlike bind parameters, which count from 1.
    PushTextOrNil(L, sqlite3_column_name(statement, ColumnArgument(L, statement, 2)));
    return 1;
}

int GetType(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    PushTextOrNil(L, sqlite3_column_decltype(statement, ColumnArgument(L, statement, 2)));
    return 1;
}

int GetValue(lua_State* L)
{
    sqlite3_stmt* statement = Open(L);
    LuaSqlite3Statement::PushColumn(L, statement, ColumnArgument(L, statement, 2));
    return 1;
}

int GetNames(lua_State* L) { return PushColumns(L, kNames, false); }
int GetUnames(lua_State* L) { return PushColumns(L, kNames, true); }
int GetTypes(lua_State* L) { return PushColumns(L, kTypes, false); }
int GetUtypes(lua_State* L) { return PushColumns(L, kTypes, true); }
int GetValues(lua_State* L) { return PushColumns(L, kValues, false); }
int GetUvalues(lua_State* L) { return PushColumns(L, kValues, true); }
int GetNamedValues(lua_State* L) { return PushNamedColumns(L, kValues); }
int GetNamedTypes(lua_State* L) { return PushNamedColumns(L, kTypes); }

// Returns the generic-for pair of function and state. The for loop passes the statement back as
// argument 1 on each call, and Check raises at once for a finalized statement.
int Iterator(lua_State* L, lua_CFunction iterate)
{
    LuaSqlite3Statement::Check(L, 1);
    lua_pushcfunction(L, iterate);
    lua_pushvalue(L, 1);
    return 2;
}

// Statements iterated through these methods are not temporary, so at the end of the rows they are
// reset rather than finalized and can be iterated again.
int Rows(lua_State* L) { return Iterator(L, KEL_LUA_CHECKED(LuaSqlite3Statement::IterateArrayRows)); }
int Nrows(lua_State* L) { return Iterator(L, KEL_LUA_CHECKED(LuaSqlite3Statement::IterateNamedRows)); }
int Urows(lua_State* L) { return Iterator(L, KEL_LUA_CHECKED(LuaSqlite3Statement::IterateUnpackedRows)); }

int LastInsertRowid(lua_State* L)
{
    LuaSqlite3Statement* box = LuaSqlite3Statement::Check(L, 1);
    // The rowid goes to Lua as a double, exact only up to 2^53.
    lua_pushnumber(L, lua_Number(sqlite3_last_insert_rowid(box->fDatabase->fDatabase)));
    return 1;
}

int Collect(lua_State* L)
{
    // Garbage collection finalizes a statement still open and drops its registry reference to the
    // database; an already finalized box is left as it is.
    Box(L, 1)->Finalize(L);
    return 0;
}

int ToString(lua_State* L)
{
    LuaSqlite3Statement* box = Box(L, 1);
    if (box->fDatabase)
    {
        // The box's address tells statements apart in printed output.
        lua_pushfstring(L, "sqlite virtual machine (%p)", static_cast<void*>(box));
    }
    else
    {
        lua_pushliteral(L, "sqlite virtual machine (closed)");
    }
    return 1;
}

} // anonymous namespace

void LuaSqlite3Statement::Initialize(lua_State* L)
{
    static const luaL_Reg kMethods[] =
    {
        { "isopen", KEL_LUA_CHECKED(IsOpen) },
        { "step", KEL_LUA_CHECKED(Step) },
        { "reset", KEL_LUA_CHECKED(Reset) },
        { "finalize", KEL_LUA_CHECKED(FinalizeMethod) },
        { "columns", KEL_LUA_CHECKED(Columns) },
        { "bind", KEL_LUA_CHECKED(BindOne) },
        { "bind_blob", KEL_LUA_CHECKED(BindBlob) },
        { "bind_values", KEL_LUA_CHECKED(BindValues) },
        { "bind_names", KEL_LUA_CHECKED(BindNames) },
        { "bind_parameter_count", KEL_LUA_CHECKED(BindParameterCount) },
        { "bind_parameter_name", KEL_LUA_CHECKED(BindParameterName) },
        { "get_name", KEL_LUA_CHECKED(GetName) },
        { "get_names", KEL_LUA_CHECKED(GetNames) },
        { "get_unames", KEL_LUA_CHECKED(GetUnames) },
        { "get_type", KEL_LUA_CHECKED(GetType) },
        { "get_types", KEL_LUA_CHECKED(GetTypes) },
        { "get_utypes", KEL_LUA_CHECKED(GetUtypes) },
        { "get_value", KEL_LUA_CHECKED(GetValue) },
        { "get_values", KEL_LUA_CHECKED(GetValues) },
        { "get_uvalues", KEL_LUA_CHECKED(GetUvalues) },
        { "get_named_values", KEL_LUA_CHECKED(GetNamedValues) },
        { "get_named_types", KEL_LUA_CHECKED(GetNamedTypes) },
        { "rows", KEL_LUA_CHECKED(Rows) },
        { "nrows", KEL_LUA_CHECKED(Nrows) },
        { "urows", KEL_LUA_CHECKED(Urows) },
        { "last_insert_rowid", KEL_LUA_CHECKED(LastInsertRowid) },
        { nullptr, nullptr }
    };
    // luaL_newmetatable answers 0 when the name is already registered, so repeated calls keep the
    // first metatable. The final pop leaves the stack as it was in both cases.
    if (luaL_newmetatable(L, kMetatableName))
    {
        lua_newtable(L);
        // With a null name, luaL_register fills the table on top of the stack, which becomes
        // __index.
        luaL_register(L, nullptr, kMethods);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, KEL_LUA_CHECKED(Collect));
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, KEL_LUA_CHECKED(ToString));
        lua_setfield(L, -2, "__tostring");
    }
    lua_pop(L, 1);
}

LuaSqlite3Statement* LuaSqlite3Statement::Push(lua_State* L, int databaseIndex, sqlite3_stmt* statement, bool temporary)
{
    // A negative index is turned into an absolute one before anything is pushed, since each push
    // would shift it: with 3 values on the stack, -1 becomes 3.
    databaseIndex = databaseIndex < 0 ? lua_gettop(L) + databaseIndex + 1 : databaseIndex;
    LuaSqlite3Database* database = LuaSqlite3::CheckDatabase(L, databaseIndex);
    LuaSqlite3Statement* box = static_cast<LuaSqlite3Statement*>(lua_newuserdata(L, sizeof(LuaSqlite3Statement)));
    box->fStatement = statement;
    box->fDatabase = database;
    box->fTemporary = temporary;
    box->fPrevious = nullptr;
    // The new box becomes the head of the database's list, and the old head points back to it.
    box->fNext = database->fStatements;
    if (box->fNext)
    {
        box->fNext->fPrevious = box;
    }
    database->fStatements = box;
    lua_pushvalue(L, databaseIndex);
    // luaL_ref pops the copy of the database pushed above and keeps it reachable until Finalize
    // releases it.
    box->fDatabaseRef = luaL_ref(L, LUA_REGISTRYINDEX);
    luaL_getmetatable(L, kMetatableName);
    // The new userdata is left on top of the stack for the caller to return.
    lua_setmetatable(L, -2);
    return box;
}

LuaSqlite3Statement* LuaSqlite3Statement::Check(lua_State* L, int index)
{
    LuaSqlite3Statement* box = Box(L, index);
    if (!box->fDatabase)
    {
        LuaArgs::Raise(L, "attempt to use closed sqlite3 statement");
    }
    return box;
}

// Returns what sqlite3_finalize returns, which reports the most recent step's error as well. The
// unlink covers both a head box, whose successor becomes the database's list head, and a box
// further down the list. Clearing fDatabase is what marks the box closed for Check, IsOpen and
// ToString.
int LuaSqlite3Statement::Finalize(lua_State* L)
{
    if (!fDatabase)
    {
        return SQLITE_OK;
    }
    const int rc = sqlite3_finalize(fStatement);
    if (fPrevious)
    {
        fPrevious->fNext = fNext;
    }
    else
    {
        fDatabase->fStatements = fNext;
    }
    if (fNext)
    {
        fNext->fPrevious = fPrevious;
    }
    fStatement = nullptr;
    fDatabase = nullptr;
    fPrevious = fNext = nullptr;
    luaL_unref(L, LUA_REGISTRYINDEX, fDatabaseRef);
    fDatabaseRef = LUA_NOREF;
    return rc;
}

// Each call steps once. For a row it returns that row in the chosen shape; at the end of the rows
// it returns nothing, which ends a for loop.
int LuaSqlite3Statement::IterateRows(lua_State* L, RowShape shape)
{
    LuaSqlite3Statement* box = Check(L, 1);
    const int rc = sqlite3_step(box->fStatement);
    if (SQLITE_ROW == rc)
    {
        return PushRow(L, box->fStatement, shape);
    }
    if (SQLITE_DONE != rc)
    {
        // The message is read while fDatabase is still set, because Finalize below clears it; the
        // pushed message stays on top for lua_error.
        lua_pushstring(L, sqlite3_errmsg(box->fDatabase->fDatabase));
    }
    // Temporary statements are finalized whether the rows ended or failed. A kept statement is
    // reset only on DONE, and after an error it is left as it stands.
    if (box->fTemporary)
    {
        box->Finalize(L);
    }
    else if (SQLITE_DONE == rc)
    {
        sqlite3_reset(box->fStatement); // ready for another round
    }
    if (SQLITE_DONE != rc)
    {
        lua_error(L);
    }
    return 0;
}

int LuaSqlite3Statement::IterateArrayRows(lua_State* L)
{
    return IterateRows(L, kArrayRow);
}

int LuaSqlite3Statement::IterateNamedRows(lua_State* L)
{
    return IterateRows(L, kNamedRow);
}

int LuaSqlite3Statement::IterateUnpackedRows(lua_State* L)
{
    return IterateRows(L, kUnpackedRow);
}

int LuaSqlite3Statement::PushRow(lua_State* L, sqlite3_stmt* statement, RowShape shape)
{
    // Uses the current row's value count, which is 0 when no row is available.
    const int count = sqlite3_data_count(statement);
    switch (shape)
    {
        case kArrayRow:
            lua_createtable(L, count, 0);
            for (int i = 0; i < count; ++i)
            {
                PushColumn(L, statement, i);
                lua_rawseti(L, -2, i + 1);
            }
            return 1;
        case kNamedRow:
            lua_createtable(L, 0, count);
            for (int i = 0; i < count; ++i)
            {
                const char* name = sqlite3_column_name(statement, i);
                if (name)
                {
                    PushColumn(L, statement, i);
                    lua_setfield(L, -2, name);
                }
            }
            return 1;
        case kUnpackedRow:
            luaL_checkstack(L, count, "too many columns");
            for (int i = 0; i < count; ++i)
            {
                PushColumn(L, statement, i);
            }
            return count;
    }
    // Reached only for a shape outside the three cases.
    return 0;
}

void LuaSqlite3Statement::PushColumn(lua_State* L, sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column))
    {
        case SQLITE_INTEGER:
            // Integers reach Lua as doubles, exact up to 2^53.
            lua_pushnumber(L, lua_Number(sqlite3_column_int64(statement, column)));
            break;
        case SQLITE_FLOAT:
            lua_pushnumber(L, sqlite3_column_double(statement, column));
            break;
        case SQLITE_TEXT:
        {
            const unsigned char* text = sqlite3_column_text(statement, column);
            // The length is read after the text pointer, so it is the byte count of that UTF-8
            // text; embedded zeros are kept. A null pointer gives an empty string.
            lua_pushlstring(L, text ? reinterpret_cast<const char*>(text) : "",
                            text ? (size_t)sqlite3_column_bytes(statement, column) : 0);
            break;
        }
        case SQLITE_BLOB:
        {
            const void* bytes = sqlite3_column_blob(statement, column);
            // SQLite gives a null pointer for a zero-length blob, which becomes "".
            lua_pushlstring(L, bytes ? static_cast<const char*>(bytes) : "",
                            bytes ? (size_t)sqlite3_column_bytes(statement, column) : 0);
            break;
        }
        default:
            // The remaining case, SQLITE_NULL, becomes nil.
            lua_pushnil(L);
            break;
    }
}

int LuaSqlite3Statement::Bind(lua_State* L, sqlite3_stmt* statement, int n, int index)
{
    // nil and absent values bind NULL, booleans bind the integers 1 and 0, and strings are copied
    // with their full length. Any other type raises an argument error naming its index.
    switch (lua_type(L, index))
    {
        case LUA_TNONE:
        case LUA_TNIL:
            return sqlite3_bind_null(statement, n);
        case LUA_TBOOLEAN:
            return sqlite3_bind_int(statement, n, lua_toboolean(L, index) ? 1 : 0);
        case LUA_TNUMBER:
        {
            const double value = lua_tonumber(L, index);
            // Whole numbers within 2^53 bind as integers: 3.0 binds 3. Fractions such as 2.5,
            // larger values such as 2^53 + 2, infinities and -0.0 bind as reals. NaN fails the
            // floor comparison, so it binds as a real too.
            if (std::fabs(value) <= kExactIntegerLimit && std::floor(value) == value
                && !(0 == value && std::signbit(value))) // -0.0 keeps its sign as a real
            {
                return sqlite3_bind_int64(statement, n, (sqlite3_int64)value);
            }
            return sqlite3_bind_double(statement, n, value);
        }
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            return sqlite3_bind_text64(statement, n, text, length, SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        default:
            LuaArgs::ArgError(L, index, "cannot bind a %s", luaL_typename(L, index));
    }
}

} // namespace Kel
