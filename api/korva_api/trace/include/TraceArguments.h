// The argument items of a function trace: one item kind per way an argument
// renders in the entry text. An item kind knows the value it holds for the
// scope (`Held`), how it takes that from the traced function's argument
// (`hold`) and how it renders (`render`). The declaration text — type and
// name exactly as the argument list writes them, for example
// "int nBoardNo" or "int Target.nNo" — is the template argument.
//
// Every item renders as a blank, the declaration, " = ", the value and a
// comma, so " int nBoardNo = 17,". Addresses render as sixteen upper-case
// hexadecimal digits without a prefix after the item's own "0x", a null
// address as sixteen zeros.
//
// Values behind pointers (integers, floats, C strings, byte buffers, node
// names) are read when the scope is constructed, at the start of the traced
// call, and kept in the record: the entry text may be built much later, at
// the function's first log message, when the memory may have been released.
// An output parameter therefore shows what it held on entry.
#pragma once
#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "TraceLineBuffer.h"

namespace korva_trace {

// A declaration text as a template argument.
template <std::size_t N>
struct Decl {
  char text[N]{};
  constexpr Decl(const char (&value)[N]) { std::copy_n(value, N, text); }
};

// Appends the address as sixteen upper-case hexadecimal digits.
void appendAddress(TraceLineBuffer& out, const void* address) noexcept;
// " <decl> = "
void appendItemStart(TraceLineBuffer& out, const char* decl) noexcept;
// "<value form> (0x<address>)" for a pointer item with a null form: the
// value rendered by the caller when the pointer is present, "*NA*" otherwise.
void appendAddressInParentheses(TraceLineBuffer& out, const void* address) noexcept;
// The name of a command code as the command tables give it.
void appendCommandName(TraceLineBuffer& out, std::uint32_t code) noexcept;
// Copies a NUL-terminated text, at most what an entry text can show.
std::string copyTraceText(const char* text);
std::string copyTraceBytes(const void* bytes, std::size_t length);

inline constexpr const char* kNotAvailable = "*NA*";

namespace detail {
template <class T>
std::int32_t asInt32(T value) noexcept {
  if constexpr (std::is_same_v<T, bool>) {
    return value ? 1 : 0;
  } else if constexpr (sizeof(T) < 4 || std::is_unsigned_v<T>) {
    // Narrow values widen with zeros; wide unsigned ones keep their low bits.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<T>>(value)));
  } else {
    return static_cast<std::int32_t>(value);
  }
}
}  // namespace detail

namespace detail {
// A number held at the width its form prints.
template <class Held, class T>
Held holdNumber(T value) noexcept {
  if constexpr (std::is_floating_point_v<Held> || std::is_floating_point_v<T>) {
    return static_cast<Held>(value);
  } else if constexpr (sizeof(Held) == 4) {
    return static_cast<Held>(asInt32(value));
  } else {
    return static_cast<Held>(value);
  }
}

// " <decl> = <Form>," for a number.
template <Decl D, Decl Form, class HeldT, class Print>
struct NumberItem {
  using Held = HeldT;
  // clang-format 14 runs requires-clauses into the declaration.
  // clang-format off
  template <class T>
    requires std::is_arithmetic_v<T>
  static Held hold(T value) noexcept {
    return holdNumber<Held>(value);
  }
  // clang-format on
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendFormat(Form.text, static_cast<Print>(v));
    out.appendString(",");
  }
};
}  // namespace detail

// Integer through "%d": a signed 32-bit decimal.
template <Decl D>
using TraceDec = detail::NumberItem<D, "%d", std::int32_t, int>;
// Integers in hexadecimal: "0x%08.8X", "0x%02.2X", "0x%04.4X", "0x%016.16llX".
template <Decl D>
using TraceHex32 = detail::NumberItem<D, "0x%.8X", std::uint32_t, unsigned>;
template <Decl D>
using TraceHex8 = detail::NumberItem<D, "0x%.2X", std::uint32_t, unsigned>;
template <Decl D>
using TraceHex16 = detail::NumberItem<D, "0x%.4X", std::uint32_t, unsigned>;
template <Decl D>
using TraceHex64 = detail::NumberItem<D, "0x%.16llX", std::uint64_t, unsigned long long>;
// Unsigned through "%u": the low 32 bits.
template <Decl D>
using TraceUnsigned = detail::NumberItem<D, "%u", std::uint32_t, unsigned>;
// 64-bit decimal through "%lld": signed.
template <Decl D>
using TraceDec64 = detail::NumberItem<D, "%lld", std::int64_t, long long>;
// Float through "%f": held in single precision, widened to double.
template <Decl D>
using TraceFloat = detail::NumberItem<D, "%f", float, double>;
// Float through "%f" held in double precision: for parameters that are
// doubles whatever their item's type text says ("float samplingrate").
template <Decl D>
using TraceDouble = detail::NumberItem<D, "%f", double, double>;

// An integer item whose traced parameter is narrower than its type text: the
// value is cut to `Width` (an unsigned 8- or 16-bit type) and then widened
// with zeros for the item's form, so an 8-bit 0xFF shows 255 through "%d" and
// 0x000000FF through "0x%08.8X", whatever type the site hands in.
//   TraceAtWidth<TraceDec<"int RegData">, std::uint8_t>
// clang-format 14 runs requires-clauses into the declaration.
// clang-format off
template <class Item, class Width>
  requires(std::is_unsigned_v<Width> && sizeof(Width) < 4)
struct TraceAtWidth {
  using Held = typename Item::Held;
  template <class T>
    requires std::is_integral_v<T>
  static Held hold(T value) noexcept {
    return Item::hold(static_cast<Width>(value));
  }
  // clang-format on
  static void render(TraceLineBuffer& out, const Held& v) noexcept { Item::render(out, v); }
};

// Boolean through "%s": "true" only for the byte value 1.
template <Decl D>
struct TraceBool {
  using Held = std::uint8_t;
  // clang-format 14 runs requires-clauses into the declaration.
  // clang-format off
  template <class T>
    requires(sizeof(T) == 1 && (std::integral<T>))
  static Held hold(T value) noexcept {
    // clang-format on
    Held byte;
    std::memcpy(&byte, &value, 1);
    return byte;
  }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendString(v == 1 ? "true" : "false").appendString(",");
  }
};

// What a pointer item keeps: the address and, when present, the value read
// through it at construction.
template <class T>
struct HeldPointee {
  const void* address = nullptr;
  T value{};
};

// What a text item keeps: the address and a copy of the text up to its first
// NUL, which is all an entry text shows of it. Most traced texts are short;
// those are copied into the record byte by byte in the pass that finds their
// end, unrolled, with no call and no allocation, so a scope that never writes
// pays little for them. Longer ones go to `longText`, cut like every trace
// text. Short is the room in the record, with the NUL.
template <std::size_t Short>
struct HeldTextOf {
  static constexpr std::size_t kShort = Short;

  const void* address = nullptr;
  char shortText[kShort];
  std::unique_ptr<std::string> longText;

  const char* text() const noexcept { return longText ? longText->c_str() : shortText; }
  // Whether the record must be destroyed to give memory back.
  bool ownsCopy() const noexcept { return longText != nullptr; }
};

using HeldText = HeldTextOf<16>;

// The copies of texts that do not fit the record; out of line and cold, so
// the allocation stays out of the traced functions.
[[gnu::cold]] std::unique_ptr<std::string> holdLongTraceText(const char* text);
[[gnu::cold]] std::unique_ptr<std::string> holdLongTraceBytes(const void* bytes, std::size_t length);

// The copy of a NUL-terminated text (null: no text).
template <std::size_t Short = HeldText::kShort>
inline HeldTextOf<Short> holdTraceText(const char* text) {
  HeldTextOf<Short> held;
  held.address = text;
  if (text == nullptr) [[unlikely]] {
    held.shortText[0] = '\0';
    return held;
  }
  // Never a byte past the text's NUL is read: the text may end at the end of
  // its memory. strnlen and memcpy would be two calls here. The unrolling
  // stops at 16 bytes, so that the larger records of node names do not
  // spread a long copy over every site.
#pragma GCC unroll 16
  for (std::size_t i = 0; i < Short; ++i) {
    const char c = text[i];
    held.shortText[i] = c;
    if (c == '\0') [[likely]] {
      return held;
    }
  }
  held.shortText[0] = '\0';
  held.longText = holdLongTraceText(text);
  return held;
}

// The same for `length` bytes that need not end in a NUL: the text ends at
// the first NUL or after `length` bytes, whichever comes first.
template <std::size_t Short = HeldText::kShort>
inline HeldTextOf<Short> holdTraceBytes(const void* bytes, std::size_t length) {
  HeldTextOf<Short> held;
  held.address = bytes;
  if (bytes == nullptr) [[unlikely]] {
    held.shortText[0] = '\0';
    return held;
  }
  const auto* text = static_cast<const char*>(bytes);
#pragma GCC unroll 16
  for (std::size_t i = 0; i < Short; ++i) {
    if (i == length) {
      held.shortText[i] = '\0';
      return held;
    }
    const char c = text[i];
    held.shortText[i] = c;
    if (c == '\0') {
      return held;
    }
  }
  held.shortText[0] = '\0';
  held.longText = holdLongTraceBytes(bytes, length);
  return held;
}

// String through "'%s'": the characters up to the first NUL, quoted. The
// copy is taken at construction, of the characters shown only.
template <Decl D>
struct TraceString {
  using Held = HeldText;
  static Held hold(const std::string& value) { return holdTraceText(value.c_str()); }
  static Held hold(const std::stringstream& value) {
    const std::string_view text = value.view();
    return holdTraceBytes(text.data(), text.size());
  }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendString("'").appendString(v.text()).appendString("',");
  }
};

// A string that stays alive and unchanged for the whole scope (a const
// reference parameter the traced function never changes), shown as
// TraceString shows it. It is read where a line is written instead of
// copied at construction: for scopes opened for every node of a document
// walk, where the copy of a long path costs more than the function's own
// work. The site must not pass a temporary.
template <Decl D>
struct TraceStableString {
  using Held = const std::string*;
  static Held hold(const std::string& value) { return &value; }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendString("'").appendString(v->c_str()).appendString("',");
  }
};

// " <decl> = '<text>' (0x<address>),", or "*NA*" for the text of a null
// address.
void appendTextItem(TraceLineBuffer& out, const char* decl, const void* address, const char* text) noexcept;

// C string through "'%s' (0x%p)"; null: "*NA* (0x0000000000000000)".
template <Decl D>
struct TraceCString {
  using Held = HeldText;
  static Held hold(const char* text) { return holdTraceText(text); }
  static void render(TraceLineBuffer& out, const Held& v) noexcept { appendTextItem(out, D.text, v.address, v.text()); }
};

// A raw byte buffer shown as text like a C string, but never beyond its
// length: the site passes traceBytes(pointer, length).
struct TraceByteSpan {
  const void* bytes;
  std::size_t length;
};
inline TraceByteSpan traceBytes(const void* bytes, std::size_t length) noexcept { return {bytes, length}; }

template <Decl D>
struct TraceBytes {
  using Held = HeldText;
  static Held hold(TraceByteSpan span) { return holdTraceBytes(span.bytes, span.length); }
  static void render(TraceLineBuffer& out, const Held& v) noexcept { appendTextItem(out, D.text, v.address, v.text()); }
};

namespace detail {
// " <decl> = <Form> (0x<address>)," with "*NA*" for the value of a null
// pointer. The value is read at the pointee's own width at construction.
// Without ShowAddress the item is " <decl> = <Form>,": the value that a
// result location holds, the location itself not shown.
template <Decl D, Decl Form, class Pointee, class HeldT, class Print, bool ShowAddress = true>
struct PointeeItem {
  using Held = HeldPointee<HeldT>;
  static Held hold(const Pointee* p) noexcept { return Held{p, p != nullptr ? holdNumber<HeldT>(*p) : HeldT{}}; }
  // clang-format 14 runs requires-clauses into the declaration.
  // clang-format off
  static Held hold(const Pointee& location) noexcept
    requires(!ShowAddress)
  {
    return hold(&location);
  }
  // clang-format on
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    if (v.address == nullptr) {
      out.appendString(kNotAvailable);
    } else {
      out.appendFormat(Form.text, static_cast<Print>(v.value));
    }
    if constexpr (ShowAddress) {
      appendAddressInParentheses(out, v.address);
    }
    out.appendString(",");
  }
};
}  // namespace detail

// Pointers to numbers with a null form: "%d (0x%p)", "0x%08.8X (0x%p)",
// "%f (0x%p)", "%lld (0x%p)".
template <Decl D, class Pointee = int>
using TraceIntPtr = detail::PointeeItem<D, "%d", Pointee, std::int32_t, int>;
template <Decl D, class Pointee = std::uint32_t>
using TraceHex32Ptr = detail::PointeeItem<D, "0x%.8X", Pointee, std::uint32_t, unsigned>;
// A float pointer whose pointee is a double ("float* pRealSamplerate"
// designating a double) passes Pointee = double and keeps its precision.
template <Decl D, class Pointee = float>
using TraceFloatPtr = detail::PointeeItem<D, "%f", Pointee, Pointee, double>;
template <Decl D, class Pointee = std::uint64_t>
using TraceDec64Ptr = detail::PointeeItem<D, "%lld", Pointee, std::int64_t, long long>;

// The value at a result location (a pointer or reference parameter through
// which the function returns what it reads), shown with a plain number form
// and without the location: " int data = %d,". The value is the one the
// location holds on entry, read at the location's own width; a null
// location shows "*NA*".
template <Decl D, class Pointee = int>
using TraceDecAt = detail::PointeeItem<D, "%d", Pointee, std::int32_t, int, false>;
template <Decl D, class Pointee = std::uint32_t>
using TraceHex32At = detail::PointeeItem<D, "0x%.8X", Pointee, std::uint32_t, unsigned, false>;

// A pointer shown by its address only, " (0x%p)": " int* data =  (0x...),".
template <Decl D>
struct TraceAddressOnly {
  using Held = const void*;
  static Held hold(const volatile void* p) noexcept { return const_cast<const void*>(p); }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    appendAddressInParentheses(out, v);
    out.appendString(",");
  }
};

// An untyped address, "0x%p".
template <Decl D>
struct TraceAddress {
  using Held = const void*;
  static Held hold(const volatile void* p) noexcept { return const_cast<const void*>(p); }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendString("0x");
    appendAddress(out, v);
    out.appendString(",");
  }
};

// A handle, a pointer to a structure, a reference or a function pointer,
// "0x%p,": the item ends in two commas. The site passes the address (for a
// reference, &ref).
template <Decl D>
struct TraceHandle {
  using Held = const void*;
  static Held hold(const volatile void* p) noexcept { return const_cast<const void*>(p); }
  template <class R, class... A>
  static Held hold(R (*function)(A...)) noexcept {
    return reinterpret_cast<const void*>(function);
  }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendString("0x");
    appendAddress(out, v);
    out.appendString(",,");
  }
};

// A structure, container or list: "{...}", whatever the value; nothing held.
template <Decl D>
struct TraceOpaque {
  struct Held {};
  template <class T>
  static Held hold(const T&) noexcept {
    return {};
  }
  static void render(TraceLineBuffer& out, const Held&) noexcept {
    appendItemStart(out, D.text);
    out.appendString("{...},");
  }
};

// An XML node handle (pugi::xml_node, xpugi::xml_element or anything with
// empty() and name()): its element name, "*NA*" for an empty handle. The
// name is copied at construction; the element names of the documents fit
// the record as a rule.
template <Decl D>
struct TraceNode {
  struct Held {
    bool empty = true;
    HeldTextOf<40> name;

    bool ownsCopy() const noexcept { return name.ownsCopy(); }
  };
  // clang-format 14 runs requires-clauses into the declaration.
  // clang-format off
  template <class Node>
    requires requires(const Node& n) {
      { n.empty() } -> std::convertible_to<bool>;
      { n.name() } -> std::convertible_to<const char*>;
    }
  static Held hold(const Node& node) {
    // clang-format on
    if (node.empty()) {
      return Held{};
    }
    return Held{false, holdTraceText<40>(node.name())};
  }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    appendItemStart(out, D.text);
    out.appendString(v.empty ? kNotAvailable : v.name.text()).appendString(",");
  }
};

// A command code, the bare item " %s, ": the command's name when the entry
// text is built.
struct TraceCommand {
  using Held = std::uint32_t;
  template <std::integral T>
  static Held hold(T code) noexcept {
    return static_cast<std::uint32_t>(code);
  }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    out.appendString(" ");
    appendCommandName(out, v);
    out.appendString(", ");
  }
};

// Fields of another object, read when the entry text is built. The scope
// keeps the object's address only, so the object must outlive the call; the
// fields show what they hold at that moment. One argument renders as one
// item per field:
//   using CalcPllTrace = FunctionTraceScope<
//       TraceObjectFields<FieldDec<"int m_board_no", pll_fields::BoardNo>>, ...>;
//   CalcPllTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "pll::PLL_CY22150_Device::calcPLL", *this, ...);
// A Reader is a struct with `template <class Object> static auto read(const
// Object&)` naming the field; the object's class lets the reader see the
// field (a public member, or friendship with the reader). A null object
// address shows "*NA*" in place of every field.
template <class... Fields>
struct TraceObjectFields {
  struct Held {
    const void* object = nullptr;
    void (*renderFields)(const void*, TraceLineBuffer&) noexcept = nullptr;
  };
  // clang-format 14 runs requires-clauses into the declaration.
  // clang-format off
  template <class Object>
    requires(!std::is_pointer_v<Object>)
  static Held hold(const Object& object) noexcept {
    return Held{&object, &renderFieldsOf<Object>};
  }
  // clang-format on
  template <class Object>
  static Held hold(const Object* object) noexcept {
    return Held{object, &renderFieldsOf<Object>};
  }
  static void render(TraceLineBuffer& out, const Held& v) noexcept {
    if (v.object == nullptr) {
      (Fields::renderMissing(out), ...);
    } else {
      v.renderFields(v.object, out);
    }
  }

 private:
  template <class Object>
  static void renderFieldsOf(const void* object, TraceLineBuffer& out) noexcept {
    const Object& o = *static_cast<const Object*>(object);
    (Fields::render(out, o), ...);
  }
};

namespace detail {
template <Decl D, Decl Form, class Print, class Reader>
struct NumberField {
  template <class Object>
  static void render(TraceLineBuffer& out, const Object& o) noexcept {
    appendItemStart(out, D.text);
    out.appendFormat(Form.text, static_cast<Print>(holdNumber<std::int32_t>(Reader::read(o))));
    out.appendString(",");
  }
  static void renderMissing(TraceLineBuffer& out) noexcept {
    appendItemStart(out, D.text);
    out.appendString(kNotAvailable).appendString(",");
  }
};
}  // namespace detail

// A 32-bit field through "%d" and through "0x%08.8X".
template <Decl D, class Reader>
using FieldDec = detail::NumberField<D, "%d", int, Reader>;
template <Decl D, class Reader>
using FieldHex32 = detail::NumberField<D, "0x%.8X", unsigned, Reader>;

// A std::string field through "'%s'".
template <Decl D, class Reader>
struct FieldString {
  template <class Object>
  static void render(TraceLineBuffer& out, const Object& o) noexcept {
    const std::string& text = Reader::read(o);
    appendItemStart(out, D.text);
    out.appendString("'").appendString(text.c_str()).appendString("',");
  }
  static void renderMissing(TraceLineBuffer& out) noexcept {
    appendItemStart(out, D.text);
    out.appendString(kNotAvailable).appendString(",");
  }
};

// A message with values: appends one item to a message under construction,
//   TraceLineBuffer message("boost::bad_lexical_cast: <float>");
//   appendItem<TraceString<"std::string sval">>(message, sval);
template <class Item, class Arg>
void appendItem(TraceLineBuffer& out, const Arg& value) {
  Item::render(out, Item::hold(value));
}

}  // namespace korva_trace
