// Static registration of an init function under its table name, from the
// registration unit of the family that provides it:
//   KORVA_REGISTER_INIT_FUNCTION("initKorva_4130LV", &initKorva_4130LV);
// The macro defines a file-static object whose initialiser enters the
// function while the library loads (the table is constant-initialised, so
// it is ready before any initialiser runs); the family's archive is linked
// whole so that the object is kept. The registration is also remembered, so
// a test that takes a function back or stands in for it can put the
// library's own function back.
#pragma once
#include <span>

#include "InitFunctionTable.h"

namespace board_init {

struct StaticInitRegistration {
  const char* name;
  InitFunc function;
};

// Enters the function and keeps the registration. A name the table does
// not hold enters nothing but stays in the list: the registration test
// finds it there.
bool addStaticInitRegistration(const char* name, InitFunc function);

// The registrations made while the library loaded, in load order.
std::span<const StaticInitRegistration> staticInitRegistrations();

// Enters each of them again.
void restoreStaticInitFunctions();

}  // namespace board_init

#define KORVA_INIT_REGISTRATION_JOIN2(a, b) a##b
#define KORVA_INIT_REGISTRATION_JOIN(a, b) KORVA_INIT_REGISTRATION_JOIN2(a, b)

#define KORVA_REGISTER_INIT_FUNCTION(name, function)                                                \
  [[maybe_unused]] static const bool KORVA_INIT_REGISTRATION_JOIN(korvaInitRegistered_, __LINE__) = \
      ::board_init::addStaticInitRegistration(name, function)
