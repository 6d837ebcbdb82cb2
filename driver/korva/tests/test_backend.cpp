// The test back end of the driver's object and device-host tests.
#include "test_backend.h"

#include "korva/korva_bar.h"
#include "korva/korva_i2c.h"
#include "korva/korva_ioctl.h"

namespace korva_test {
namespace {

// Builds and owns the objects behind one fake back end: the driver sees only the embedded backend
// and hook members, and the callbacks get from those back to the whole struct. The option pointers
// are read when it is made, and its delete callback frees what was built.
struct TestBackend {
  korva::t_backend backend;
  korva::t_bar* bars[2];
  korva::t_i2c_front* i2c;
  korva::t_board* board;
  korva::t_post_reset hook;
  std::uint32_t* post_resets;
  korva::t_flash* flash;
  korva::t_ram_partition* ram;
  korva::t_sync_ctx* sync[2];
  korva::t_async_ctx* async[2];
};

// Valid only while backend stays the first member, since the cast applies no offset.
TestBackend* of(korva::t_backend* b) { return reinterpret_cast<TestBackend*>(b); }
// The hook sits inside the struct, so its offset is subtracted to reach the owner.
TestBackend* of(korva::t_post_reset* h) {
  return reinterpret_cast<TestBackend*>(reinterpret_cast<char*>(h) - offsetof(TestBackend, hook));
}

const korva::t_backend_ops kOps = {
    [](korva::t_backend* b) {
      TestBackend* t = of(b);
      // Reverse of construction: the board was given the I2C master and BAR 1, and the I2C master
      // was given BAR 1, so users go before what they use. The sync and async entries are not
      // freed, as none is an owned object.
      korva::t_board_delete(t->board);
      korva::t_i2c_delete(t->i2c);
      korva::t_bar_delete(t->bars[0]);
      korva::t_bar_delete(t->bars[1]);
      korva::t_flash_unsupported_delete(t->flash);
      korva::t_ram_partition_unsupported_delete(t->ram);
      delete t;
    },
    nullptr,
    [](korva::t_backend* b, std::uint32_t* n) -> korva::t_bar* const* {
      *n = 2;
      return of(b)->bars;
    },
    [](korva::t_backend* b) { return of(b)->i2c; },
    [](korva::t_backend* b) { return of(b)->board; },
    [](korva::t_backend* b) { return of(b)->flash; },
    [](korva::t_backend* b) -> korva::t_sync_ctx* const* { return of(b)->sync; },
    [](korva::t_backend* b) -> korva::t_async_ctx* const* { return of(b)->async; },
    [](korva::t_backend*) -> korva::t_canfd_tx* { return nullptr; },
    [](korva::t_backend* b) { return &of(b)->hook; },
    [](korva::t_backend* b) { return of(b)->ram; },
};

}  // namespace

// One instance serves the whole process, so settings carry over to later back ends until
// overwritten.
TestBackendOptions& test_backend_options() {
  static TestBackendOptions options;
  return options;
}

korva::t_backend* make_test_backend(const korva::t_backend_args* args) {
  // Value-initialisation leaves every sync and async entry null.
  auto* t = new TestBackend{};
  t->backend.ops = &kOps;
  t->bars[0] = korva::t_bar_new(args->device, args->powers, args->log, 0);
  t->bars[1] = korva::t_bar_new(args->device, args->powers, args->log, 1);
  // The pointer is copied, so the counter must outlive this back end's last reset.
  t->post_resets = test_backend_options().post_resets;
  t->hook.after_reset = [](korva::t_post_reset* h) {
    if (TestBackend* owner = of(h); owner->post_resets) ++*owner->post_resets;
  };
  t->i2c = korva::t_i2c_new(args->powers, args->log, t->bars[1]);
  t->board = korva::t_board_new(args->powers, args->log, t->bars[1], t->i2c, &t->hook, args->owners);
  t->flash = korva::t_flash_unsupported_new(args->log);
  t->ram = korva::t_ram_partition_unsupported_new(args->log);
  // Static, so the address stays valid after return; it is no real context and must not be
  // dereferenced as one.
  static int placeholder;
  const bool* async = test_backend_options().with_async_context;
  if (async && *async) t->async[0] = reinterpret_cast<korva::t_async_ctx*>(&placeholder);
  return &t->backend;
}

}  // namespace korva_test
