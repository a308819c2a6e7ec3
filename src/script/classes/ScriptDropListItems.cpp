/*
 * Gives scripts a drop list that is built from text and read back as text or as one hash per item.
 * Creating, copying and loading all hand text to the native list's parser, and copying and dumping
 * take that text from the list again. The queries read the parsed items and build new script
 * values, so a script that alters a returned hash doesn't alter the list.
 */
#include "script/classes/ScriptDropListItems.h"

#include "graph/DropListItems.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"

#include <algorithm>

namespace
{

const rb_data_type_t kDropListItemsType =
    MakeScriptDataType("DropListItems", DeleteScriptData<CDropListItems>);

// Raises a TypeError for an object of another data type, which also covers the source of a copy.
CDropListItems& ItemsOf(VALUE self)
{
    return *static_cast<CDropListItems*>(rb_check_typeddata(self, &kDropListItemsType));
}

// Wraps an empty native list at once, so initialize, initialize_copy and ItemsLoad have one to
// parse into.
VALUE ItemsAllocate(VALUE klass)
{
    return TypedData_Wrap_Struct(klass, &kDropListItemsType, new CDropListItems());
}

VALUE OptionHash(const CDropListItem& item)
{
    VALUE hash = rb_hash_new();
    rb_hash_aset(hash, ID2SYM(rb_intern("text")), ToValue(ToScriptString(item.text)));
    rb_hash_aset(hash, ID2SYM(rb_intern("index")), INT2NUM(item.index));
    rb_hash_aset(hash, ID2SYM(rb_intern("level")), INT2NUM(item.level));
    rb_hash_aset(hash, ID2SYM(rb_intern("isPopup")), item.isPopup ? Qtrue : Qfalse);
    return hash;
}

VALUE ItemsInitialize(int argc, VALUE* argv, VALUE self)
{
    // More than one argument raises an ArgumentError before the list is touched; none parses an
    // empty text.
    rb_check_arity(argc, 0, 1);
    ItemsOf(self).Parse(argc == 1 ? ScriptToString(FromValue(argv[0])) : std::string());
    return self;
}

VALUE ItemsInitializeCopy(VALUE self, VALUE other)
{
    // The copy is made by parsing the source's text again. Copying an object onto itself has
    // nothing to do and is skipped.
    if (self != other)
        ItemsOf(self).Parse(ItemsOf(other).GetText());
    return self;
}

VALUE ItemsText(VALUE self)
{
    return ToValue(ToScriptString(ItemsOf(self).GetText()));
}

VALUE ItemsDump(VALUE self, VALUE)
{
    return ItemsText(self);
}

VALUE ItemsLoad(VALUE klass, VALUE text)
{
    // Marshal's counterpart of ItemsDump: initialize isn't run, and the dumped text is parsed
    // straight into the new object.
    VALUE object = ItemsAllocate(klass);
    ItemsOf(object).Parse(ScriptToString(FromValue(text)));
    return object;
}

// Popup entries count too, so this can be larger than the number of entries that ItemsHighestIndex
// considers.
VALUE ItemsCount(VALUE self)
{
    return SIZET2NUM(ItemsOf(self).GetItems().size());
}

VALUE ItemsOptions(VALUE self)
{
    const std::vector<CDropListItem>& items = ItemsOf(self).GetItems();
    VALUE options = rb_ary_new_capa(static_cast<long>(items.size()));
    for (const CDropListItem& item : items)
        rb_ary_push(options, OptionHash(item));
    return options;
}

VALUE ItemsHighestIndex(VALUE self)
{
    // Popups are skipped: indexes 2, 5 and a popup's 7 give 5. The search starts from 0, so an
    // empty list or one of popups alone also answers 0.
    int32_t highest = 0;
    for (const CDropListItem& item : ItemsOf(self).GetItems())
        if (!item.isPopup)
            highest = std::max(highest, item.index);
    return INT2NUM(highest);
}

VALUE ItemsOptionByIndex(VALUE self, VALUE index)
{
    int32_t wanted = ScriptToInt(FromValue(index));
    // An index that finds no item answers nil, not an error.
    const CDropListItem* item = ItemsOf(self).FindById(wanted, true);
    return item ? OptionHash(*item) : Qnil;
}

} // namespace

void DefineScriptDropListItemsClass()
{
    VALUE klass = rb_define_class("DropListItems", rb_cObject);
    rb_define_alloc_func(klass, ItemsAllocate);
    rb_define_method(klass, "initialize", ItemsInitialize, -1);
    rb_define_method(klass, "initialize_copy", ItemsInitializeCopy, 1);
    rb_define_method(klass, "items", ItemsText, 0);
    rb_define_method(klass, "_dump", ItemsDump, 1);
    rb_define_singleton_method(klass, "_load", ItemsLoad, 1);
    rb_define_method(klass, "count", ItemsCount, 0);
    rb_define_method(klass, "options", ItemsOptions, 0);
    rb_define_method(klass, "highestIndex", ItemsHighestIndex, 0);
    rb_define_method(klass, "getOptionByIndex", ItemsOptionByIndex, 1);
}
