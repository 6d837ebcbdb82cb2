// The string command router: a target string (where), an item (what) and a
// value text, turned into calls of the owning subsystem's handlers through
// the property tables, with fan-out over all boards, all channels of a kind
// and a kind's channel group.
//
// Results: 0 success, positive error, negative warning. Over several calls
// the first error stays; a later error or warning replaces an earlier
// warning or success; 0 never replaces anything. A get that fans out
// answers one XML document: a root element named after the item, one
// element per board ("BoardId<n>") and below it one per channel ("AI3",
// "CNT0", ...) holding the answer or the error text of that call. A get with
// an error leaves the value empty.
//
// Targets of the library itself ("driver/...", "system") go to the
// configuration's API-level properties (ApiProperties.h), with the whole
// target text.
#pragma once
#include <cstdint>
#include <string>

// `Var` holds the caller's input text on entry and the answer on return.
// `arg` is the extra argument of getters that take one.
int InternalGetParamStructEx_str(const std::string& Target, const std::string& Item, const std::string& arg,
                                 std::string& Var);
int InternalGetParamStruct_str(const std::string& Target, const std::string& Item, std::string& Var);
// The length of the answer of a get with empty input, without terminating
// NUL; 0 after an error. 100007 for a null Len.
int InternalGetParamStruct_strLEN(const std::string& Target, const std::string& Item, int32_t* Len);
int InternalSetParamStruct_str(const std::string& Target, const std::string& Item, const std::string& Var);

// The kinds whose targets go to the API-level properties whole.
bool isApiLevelKind(int32_t kind);
