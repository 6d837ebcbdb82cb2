// Bresk I/O modules: base model 0x40000000, no-device access, rings in
// memory the module's driver provides, chips behind an I2C device file.
// A module is found only when the environment variable "VEMA_BASE_MODEL"
// forces it; the module count query and the I2C transfers have no
// implementation in this library.
#pragma once
#include <cstdint>

// The base model from "VEMA_BASE_MODEL" (hexadecimal), or 0 when unset,
// empty, unparsable or 0.
std::uint32_t breskBaseModelFromEnvironment();
// 1 when the environment forces a module, else the module count query's
// count (0 here).
std::int32_t forcedBreskBoardCount();
// Prepares records 0..count-1 for the modules; true.
bool initBreskBoardProps(std::int32_t count);

namespace bresk {
// Sets up ring `ring` of a module from the geometry its driver accepts.
// 0, a warning of the data path, or 1025, 1792, 1793.
int devInitSelectedDma(int board, int ring);

// I2C transfers over an open I2C device file: 100011
// (ERR_FUNCTION_NOT_IMPLEMENTED) in this library.
int read_byte_data(std::uint32_t dev_addr, std::int32_t file);
int read_word_data(std::uint32_t dev_addr, std::int32_t file, std::uint32_t command);
int write_byte(std::uint32_t dev_addr, std::int32_t file, std::uint32_t command);
int write_command_byte(std::uint32_t dev_addr, std::int32_t file, std::uint32_t command, std::uint32_t byte_value);
// The module's I2C adapter device of bus `bus`: its handle, or -1 when it
// cannot be opened (always here: this library has no adapter access, and
// never opens the host's own I2C device files).
std::int32_t open_i2c_adapter(std::uint32_t bus);
// Closes a handle open_i2c_adapter returned; nothing for a negative one.
void close_i2c_adapter(std::int32_t file);
}  // namespace bresk

namespace bresk_dma {
// Closes the open rings, sets up ring 0 and opens and starts it when it
// holds memory. Ring 1 is never used. 0 or the first failure.
int devInitDma(int board);
}  // namespace bresk_dma
