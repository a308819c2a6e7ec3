/*
 * Gives scripts an object that reads and writes named values of the settings store, each object
 * owning one CRegistryKey that Ruby's collector deletes with it. A path given to new or setKey
 * selects root and key; the read and write methods then find that key through KeyOf and address a
 * value by name. Numbers and flags travel as binary values, text as string values. An empty value
 * name is answered with nil by the readers and false by the writers, before the store is touched.
 */
#include "script/classes/ScriptRegistry.h"

#include "engine/Helpers.h"
#include "engine/RegistryKey.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{

// Counted in bytes, so text with multi-byte characters reaches the limit with fewer characters:
// 254 bytes are written, 255 refused.
constexpr size_t kLongestText = 254;

struct RootName
{
    const char* name;
    platform::RegistryRoot root;
};

constexpr RootName kRootNames[] = {
    {"HKEY_CURRENT_USER", platform::RegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", platform::RegistryRoot::LocalMachine},
    {"HKEY_USERS", platform::RegistryRoot::Users},
    {"HKEY_CLASSES_ROOT", platform::RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_CONFIG", platform::RegistryRoot::CurrentConfig},
};

// KeyOf compares against this object's address, so wrapping and unwrapping must both use this one
// instance.
const rb_data_type_t kRegistryType = MakeScriptDataType("Registry", DeleteScriptData<CRegistryKey>);

CRegistryKey& KeyOf(VALUE self)
{
    // Raises a TypeError when self wraps data of another type, so the cast is reached only for
    // objects made by RegistryAllocate.
    return *static_cast<CRegistryKey*>(rb_check_typeddata(self, &kRegistryType));
}

VALUE RegistryAllocate(VALUE klass)
{
    auto* key = new CRegistryKey();
    key->SetLazyWrite(true);
    return TypedData_Wrap_Struct(klass, &kRegistryType, key);
}

// "ROOT\rest", "ROOT" or a path below the current root. A root name alone only switches the
// root; a root that the store refuses makes the whole path a key path below the current root.
bool SetKey(CRegistryKey& key, const std::string& path, bool create)
{
    if (path.empty())
        return false;
    // Without a backslash find gives npos and the whole path is the root candidate. For
    // "HKEY_USERS\Abc" the separator is 10, the root part "HKEY_USERS" and the rest "Abc".
    size_t separator = path.find('\\');
    // The table's names are upper case, so this makes the root name match in either case; the key
    // path itself keeps its spelling.
    std::string rootPart = UpperAscii(path.substr(0, separator));
    const RootName* root = nullptr;
    for (const RootName& entry : kRootNames)
        if (rootPart == entry.name)
            root = &entry;
    std::string keyPath = path;
    if (root && key.SetRootKey(root->root))
    {
        // A trailing backslash counts as a root alone: "HKEY_USERS\" has size 11 and its separator
        // at 10.
        if (separator == std::string::npos || separator + 1 == path.size())
            return true;
        keyPath = path.substr(separator + 1);
    }
    // When this fails after a root was accepted above, nothing here switches the root back.
    return key.SetKeyPath(keyPath, create);
}

// The value's name, or empty.
std::string NameOf(VALUE name)
{
    return ScriptToString(FromValue(name));
}

VALUE RegistryNew(int argc, VALUE* argv, VALUE klass)
{
    // Stands in for Ruby's own new, so initialize is not called. Passing klass on gives a subclass
    // objects of its own class.
    VALUE object = RegistryAllocate(klass);
    if (argc >= 1)
    {
        std::string path = ScriptToString(FromValue(argv[0]));
        bool create = argc >= 2 && argv[1] == Qtrue;
        // An empty path is skipped and still yields an object, whereas a path that SetKey refuses
        // makes new return nil.
        if (!path.empty() && !SetKey(KeyOf(object), path, create))
            return Qnil;
    }
    return object;
}

VALUE RegistrySetKey(int argc, VALUE* argv, VALUE self)
{
    if (argc < 1)
        return Qfalse;
    // Only true itself asks for creation; other truthy values such as 1 do not.
    bool create = argc >= 2 && argv[1] == Qtrue;
    return SetKey(KeyOf(self), ScriptToString(FromValue(argv[0])), create) ? Qtrue : Qfalse;
}

VALUE RegistryWriteBool(VALUE self, VALUE name, VALUE value)
{
    std::string valueName = NameOf(name);
    if (valueName.empty())
        return Qfalse;
    // Stored as the integer 0 or 1, the form RegistryReadBool takes apart again. A value other
    // than true, even 1, is written as 0.
    return KeyOf(self).WriteBinaryInt(valueName, value == Qtrue ? 1 : 0) ? Qtrue : Qfalse;
}

VALUE RegistryWriteInt(VALUE self, VALUE name, VALUE value)
{
    int32_t number = ScriptToInt(FromValue(value));
    std::string valueName = NameOf(name);
    if (valueName.empty())
        return Qfalse;
    return KeyOf(self).WriteBinaryInt(valueName, number) ? Qtrue : Qfalse;
}

VALUE RegistryWriteFloat(VALUE self, VALUE name, VALUE value)
{
    double number = ScriptToDouble(FromValue(value));
    std::string valueName = NameOf(name);
    if (valueName.empty())
        return Qfalse;
    return KeyOf(self).WriteBinaryDouble(valueName, number) ? Qtrue : Qfalse;
}

VALUE RegistryWriteString(VALUE self, VALUE name, VALUE value)
{
    std::string valueName = NameOf(name);
    std::string text = ScriptToString(FromValue(value));
    // Longer text is refused as a whole, not cut.
    if (valueName.empty() || text.size() > kLongestText)
        return Qfalse;
    return KeyOf(self).WriteString(valueName, text) ? Qtrue : Qfalse;
}

// Reads take the value's first bytes whatever its kind, when they fit the size.
template <typename Number> bool ReadNumber(VALUE self, const std::string& valueName, Number& number)
{
    // The size follows from the template argument: 4 bytes for int32_t, 8 for double.
    return KeyOf(self).ReadBinary(valueName, &number, sizeof(number));
}

// readInt and readFloat: the stored number, else the default (0 when absent); nil for an
// empty name.
template <typename Number, Number (*FromScript)(ScriptValue), VALUE (*ToScript)(Number)>
VALUE ReadNumberValue(int argc, VALUE* argv, VALUE self)
{
    rb_check_arity(argc, 1, 2);
    Number fallback = argc >= 2 ? FromScript(FromValue(argv[1])) : Number();
    std::string valueName = NameOf(argv[0]);
    if (valueName.empty())
        return Qnil;
    Number number = fallback;
    // Assigned again so that the result does not depend on what a failed read left in number.
    if (!ReadNumber(self, valueName, number))
        number = fallback;
    return ToScript(number);
}

VALUE IntValue(int32_t number)
{
    return INT2NUM(number);
}

VALUE FloatValue(double number)
{
    return DBL2NUM(number);
}

VALUE RegistryReadBool(int argc, VALUE* argv, VALUE self)
{
    rb_check_arity(argc, 1, 2);
    VALUE fallback = argc >= 2 && argv[1] == Qtrue ? Qtrue : Qfalse;
    std::string valueName = NameOf(argv[0]);
    if (valueName.empty())
        return Qnil;
    // Read as a number, so a nonzero value that writeInt stored also reads as true.
    int32_t number = 0;
    if (!ReadNumber(self, valueName, number))
        return fallback;
    return number != 0 ? Qtrue : Qfalse;
}

VALUE RegistryReadString(int argc, VALUE* argv, VALUE self)
{
    rb_check_arity(argc, 1, 2);
    std::string valueName = NameOf(argv[0]);
    if (valueName.empty())
        return Qnil;
    std::string fallback = argc >= 2 ? ScriptToString(FromValue(argv[1])) : std::string();
    CRegistryKey& key = KeyOf(self);
    // The type is asked first, so a value that is not text gives the default instead of its bytes
    // read as characters.
    int type = key.GetValueType(valueName);
    std::string text = type == platform::kRegSz || type == platform::kRegExpandSz
                           ? key.ReadString(valueName, fallback)
                           : fallback;
    return ToValue(ToScriptString(text));
}

} // namespace

void DefineScriptRegistryClass()
{
    VALUE klass = rb_define_class("Registry", rb_cObject);
    rb_define_alloc_func(klass, RegistryAllocate);
    rb_define_singleton_method(klass, "new", RegistryNew, -1);
    rb_define_method(klass, "setKey", RegistrySetKey, -1);
    // With arity 2 Ruby itself rejects other argument counts; the functions registered with -1
    // look at argc themselves.
    rb_define_method(klass, "writeBool", RegistryWriteBool, 2);
    rb_define_method(klass, "writeInt", RegistryWriteInt, 2);
    rb_define_method(klass, "writeFloat", RegistryWriteFloat, 2);
    rb_define_method(klass, "writeString", RegistryWriteString, 2);
    rb_define_method(klass, "readBool", RegistryReadBool, -1);
    // Naming the instantiations keeps the commas of their template arguments out of the calls
    // below, where rb_define_method may be a macro.
    constexpr auto readInt = ReadNumberValue<int32_t, ScriptToInt, IntValue>;
    constexpr auto readFloat = ReadNumberValue<double, ScriptToDouble, FloatValue>;
    rb_define_method(klass, "readInt", readInt, -1);
    rb_define_method(klass, "readFloat", readFloat, -1);
    rb_define_method(klass, "readString", RegistryReadString, -1);
}
