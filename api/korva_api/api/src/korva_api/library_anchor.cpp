// The shared object's own translation unit; the exports come from the
// front-door library folded in whole.
namespace korva_api {}
