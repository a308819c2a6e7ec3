#include "script/classes/ScriptRubyEditConnector.h"

#include "graph/InstCustom.h"
#include "platform/Log.h"
#include "script/RubyInternal.h"
#include "script/ScriptConversion.h"
#include "script/classes/ScriptRubyEdit.h"
#include "script/component/InstRubyEdit.h"

namespace
{

// Connectors compare and calculate as their index; a String compares equal to a connector of
// its name from either side, and otherwise only to a String of the same content.
constexpr const char* kConnectorClass = R"(
class RubyEditConnector
  include Comparable
  attr_reader :index, :name
  def initialize(i,s)
    @index = i
    @name = s
  end
  def ==(v)
    @index == v || @name == v
  end
  def coerce(v)
    [RubyEditConnector.new(v,''), self]
  end
  def <=>(v)
    if v.is_a?(RubyEditConnector)
      @index <=> v.index
    elsif v.is_a?(Numeric)
      @index <=> v
    else
      a, b = v.coerce(self)
      a <=> b
    end
  rescue StandardError
    nil
  end
  def +(v)
    sorv_operate(:+, v)
  end
  def -(v)
    sorv_operate(:-, v)
  end
  def *(v)
    sorv_operate(:*, v)
  end
  def /(v)
    sorv_operate(:/, v)
  end
  private
  def sorv_operate(operator, v)
    if v.is_a?(RubyEditConnector)
      @index.send(operator, v.index)
    elsif v.is_a?(Numeric)
      @index.send(operator, v)
    else
      a, b = v.coerce(self)
      a = a.index if a.is_a?(RubyEditConnector)
      b = b.index if b.is_a?(RubyEditConnector)
      a.send(operator, b)
    end
  end
end
class String
  def ==(s)
    s.class == RubyEditConnector ? s == self : eql?(s)
  end
  def ===(s)
    s.class == RubyEditConnector ? s == self : eql?(s)
  end
end
)";

const rb_data_type_t kModuleType = MakeScriptDataType("CustomModule", nullptr);

VALUE g_moduleClass = Qnil;
VALUE g_connectorClass = Qnil;

// The script object of the component whose module the object stands for, in a variable that
// scripts cannot see; the collector keeps the component while the object lives.
constexpr const char* kOwnerVariable = "__owner";

// The module, while the component the object was made for still sits in it. The object keeps
// no hold on the module, which its schematic may delete at any time: it asks the component.
CInstCustom* ModuleOf(VALUE self)
{
    auto* module = static_cast<CInstCustom*>(rb_check_typeddata(self, &kModuleType));
    if (module == nullptr)
        return nullptr;
    VALUE owner = rb_attr_get(self, rb_intern(kOwnerVariable));
    VALUE rubyEdit = ScriptClassHandle(ScriptClass::RubyEdit);
    if (NIL_P(owner) || NIL_P(rubyEdit) || !RTEST(rb_obj_is_kind_of(owner, rubyEdit)))
        return nullptr;
    CInstRubyEdit* component = GetScriptComponent(FromValue(owner));
    if (!IsScriptReachableComponent(component) || component->GetParent() != module)
        return nullptr;
    return module;
}

VALUE ModuleCaption(VALUE self)
{
    CInstCustom* module = ModuleOf(self);
    if (module == nullptr)
        rb_raise(rb_eTypeError, "CustomModule has no module");
    return ToValue(ToScriptString(module->GetLabel()));
}

// A script's own CustomModule.new stands for no module: its methods raise.
VALUE ModuleAllocate(VALUE klass)
{
    return rb_data_typed_object_wrap(klass, nullptr, &kModuleType);
}

} // namespace

void DefineScriptRubyEditConnectorClass()
{
    int state = 0;
    EvalScriptText(kConnectorClass, &state);
    if (state != 0)
    {
        rb_set_errinfo(Qnil);
        platform::LogF("The script class RubyEditConnector failed to define");
        return;
    }
    g_connectorClass = rb_const_get(rb_cObject, rb_intern("RubyEditConnector"));
    // Pinned, so that a compaction leaves it where this handle points.
    rb_gc_register_address(&g_connectorClass);
}

void DefineScriptCustomModuleClass()
{
    g_moduleClass = rb_define_class("CustomModule", rb_cObject);
    rb_gc_register_address(&g_moduleClass);
    rb_define_alloc_func(g_moduleClass, ModuleAllocate);
    rb_define_method(g_moduleClass, "caption", ModuleCaption, 0);
}

bool IsScriptConnector(ScriptValue value)
{
    return !NIL_P(g_connectorClass) && RTEST(rb_obj_is_kind_of(ToValue(value), g_connectorClass));
}

int64_t GetScriptConnectorIndex(ScriptValue value)
{
    VALUE index = rb_ivar_get(ToValue(value), rb_intern("@index"));
    return FIXNUM_P(index) ? FIX2LONG(index) : -1;
}

ScriptValue MakeScriptModuleObject(CInstRubyEdit* component)
{
    CInstCustom* module = component ? component->GetParent() : nullptr;
    ScriptValue owner = component ? component->GetScriptObject() : kScriptNil;
    if (!module || NIL_P(g_moduleClass))
        return kScriptNil;
    VALUE object = rb_data_typed_object_wrap(g_moduleClass, module, &kModuleType);
    rb_ivar_set(object, rb_intern(kOwnerVariable), ToValue(owner));
    return FromValue(object);
}
