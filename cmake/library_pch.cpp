// The owner of the modules' shared precompiled header (cmake/korva.cmake):
// a unit of its own, so that the header is built with the modules' flags.
