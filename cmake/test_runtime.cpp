// The shared test runtime of the AddressSanitizer build (cmake/korva.cmake):
// every module's archive goes in whole, so the library needs no code of its
// own beyond this unit.
