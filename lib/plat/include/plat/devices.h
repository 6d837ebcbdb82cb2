// Device enumeration in the shapes of the Windows device set-up and
// configuration-manager calls, over a machine description that lives under
// the platform root:
//
//   <root>/machine/devices.xml
//   <machine elevationPrompt="accept">  ("decline": a "runas" start fails)
//     <service name="vmencdrv" driver="vema2" installed="false"/>
//     <class name="VELMARIS KORVA" guid="{...}"/>
//     <device instance="PCI\VEN_1172&amp;DEV_0DE4\4&amp;1"   (the instance id)
//             class="{...}"          setup class of the device (optional)
//             bus="3" address="0x00010000"   bus-number and address properties
//             parent="..."           instance id of the parent (default: root)
//             present="true"         absent devices are left out of present lists
//             node="true"            false: the node-status query finds no node
//             service="korva"        the driver that answers opens of its interfaces
//             hardwareIds="A,B"      hardware IDs after the first, which is the
//                                    instance id up to its last backslash
//             upperFilters="A,B">    the upper-filter names; absent: no such
//                                    property, empty: the empty list
//       <interface guid="{...}" path="\\?\pci#ven_1172..."/>
//       <board>                the simulated board behind a PCI function:
//         <KEY BaseModel="02000001" ConModel="FFFFFFFF" FeatureSet="00000000"/>
//         <EncNumber>0</EncNumber> <SlotNumber>2</SlotNumber>
//         <FWRevision>...</FWRevision>   (the children of one
//       </board>                           SimulatedBoards entry)
//     </device>
//   </machine>
//
// Devices appear in enumeration order as they stand in the file. Device
// instances are numbered from 1 (the root node) in file order, so they stay
// stable while the file does. A missing file is a machine without devices.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plat/error.h"
#include "plat/file.h"
#include "plat/registry.h"

namespace plat {

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
bool operator==(const GUID& a, const GUID& b);

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional, any case).
std::optional<GUID> guidFromString(std::string_view text);
std::string guidToString(const GUID& guid);  // upper case, with braces

using HDEVINFO = void*;
using DEVINST = std::uint32_t;
using ULONG = std::uint32_t;
using CONFIGRET = std::uint32_t;
using BYTE = std::uint8_t;

struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DEVINST DevInst;
  std::uintptr_t Reserved;
};

struct SP_DEVICE_INTERFACE_DATA {
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  std::uintptr_t Reserved;
};

// The fixed part is 8 bytes on 64-bit systems; callers set cbSize to that.
struct SP_DEVICE_INTERFACE_DETAIL_DATA_A {
  DWORD cbSize;
  char DevicePath[1];
};

inline constexpr DWORD DIGCF_PRESENT = 0x2;
inline constexpr DWORD DIGCF_ALLCLASSES = 0x4;
inline constexpr DWORD DIGCF_DEVICEINTERFACE = 0x10;
inline constexpr DWORD SPINT_ACTIVE = 0x1;
inline constexpr DWORD SPDRP_HARDWAREID = 0x01;
inline constexpr DWORD SPDRP_UPPERFILTERS = 0x11;
inline constexpr DWORD SPDRP_BUSNUMBER = 0x15;
inline constexpr DWORD DIF_PROPERTYCHANGE = 0x12;
inline constexpr DWORD DICS_PROPCHANGE = 3;
inline constexpr DWORD DICS_FLAG_GLOBAL = 1;
inline constexpr DWORD ERROR_CANCELLED = 1223;
inline constexpr DWORD SPDRP_ADDRESS = 0x1C;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_INVALID_USER_BUFFER = 1784;
inline constexpr DWORD ERROR_NO_SUCH_DEVINST = 0xE000020Bu;
inline constexpr DWORD ERROR_INVALID_CLASS = 0xE0000209u;

inline constexpr CONFIGRET CR_SUCCESS = 0x00;
inline constexpr CONFIGRET CR_INVALID_POINTER = 0x03;
inline constexpr CONFIGRET CR_INVALID_DEVNODE = 0x05;
inline constexpr CONFIGRET CR_NO_SUCH_DEVNODE = 0x0D;
inline constexpr CONFIGRET CR_BUFFER_SMALL = 0x1A;
inline constexpr ULONG DN_STARTED = 0x8;

// Device set-up lists. Failures return false / INVALID_HANDLE_VALUE with the
// last error set. Failure switches (plat::injectFailure): "setupapi_class_name",
// "setupapi_class_devs", "setupapi_interface_detail".
bool SetupDiClassGuidsFromNameA(const char* className, GUID* list, DWORD listSize, DWORD* required);
// guid names a setup class, or with DIGCF_DEVICEINTERFACE a device interface.
HDEVINFO SetupDiGetClassDevsA(const GUID* guid, const char* enumerator, void* parent, DWORD flags);
HDEVINFO SetupDiCreateDeviceInfoList(const GUID* classGuid, void* parent);
bool SetupDiOpenDeviceInfoA(HDEVINFO set, const char* instanceId, void* parent, DWORD flags, SP_DEVINFO_DATA* data);
bool SetupDiDestroyDeviceInfoList(HDEVINFO set);
bool SetupDiEnumDeviceInfo(HDEVINFO set, DWORD index, SP_DEVINFO_DATA* data);
bool SetupDiEnumDeviceInterfaces(HDEVINFO set, SP_DEVINFO_DATA* device, const GUID* interfaceGuid, DWORD index,
                                 SP_DEVICE_INTERFACE_DATA* data);
// Size protocol: a null detail with size 0 fails with ERROR_INSUFFICIENT_BUFFER
// and *required set; a detail whose cbSize is not 8 fails with
// ERROR_INVALID_USER_BUFFER.
bool SetupDiGetDeviceInterfaceDetailA(HDEVINFO set, SP_DEVICE_INTERFACE_DATA* data,
                                      SP_DEVICE_INTERFACE_DETAIL_DATA_A* detail, DWORD detailSize, DWORD* required,
                                      SP_DEVINFO_DATA* device);
// SPDRP_BUSNUMBER and SPDRP_ADDRESS, 4-byte REG_DWORD values;
// SPDRP_HARDWAREID and SPDRP_UPPERFILTERS, REG_MULTI_SZ values (each string
// ended by a zero byte, the list by one more). *required is always set; a
// buffer that is null or too small fails with ERROR_INSUFFICIENT_BUFFER, a
// property the device does not have with ERROR_INVALID_DATA.
bool SetupDiGetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, DWORD* type, BYTE* buffer,
                                       DWORD size, DWORD* required);
// SPDRP_UPPERFILTERS only: writes the list into the machine description
// (journaled); a null buffer of size 0 deletes it. ERROR_ACCESS_DENIED unless the process is elevated;
// ERROR_INVALID_DATA for a buffer that is no multi-string of `size` bytes
// or a name holding ","; failure switch "setupapi_set_property".
bool SetupDiSetDeviceRegistryPropertyA(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property, const BYTE* buffer,
                                       DWORD size);

struct SP_CLASSINSTALL_HEADER {
  DWORD cbSize;  // sizeof(SP_CLASSINSTALL_HEADER)
  DWORD InstallFunction;
};
struct SP_PROPCHANGE_PARAMS {
  SP_CLASSINSTALL_HEADER ClassInstallHeader;
  DWORD StateChange;
  DWORD Scope;
  DWORD HwProfile;
};
// Keeps a DIF_PROPERTYCHANGE record for the device of the list; failure
// switch "setupapi_class_install_params".
bool SetupDiSetClassInstallParamsA(HDEVINFO set, SP_DEVINFO_DATA* device, const SP_CLASSINSTALL_HEADER* params,
                                   DWORD size);
// Carries out the kept DICS_PROPCHANGE: journaled as the request to build
// the device's stack again. ERROR_INVALID_PARAMETER without a kept
// record; failure switch "setupapi_change_state".
bool SetupDiChangeState(HDEVINFO set, SP_DEVINFO_DATA* device);

// Runs an INF section: "<section> <mode> <path>". The INF is never read;
// its path stands for the bridge filter package. "DefaultInstall" marks the
// machine's services of the driver "vema2" installed and writes
// <system folder>/drivers/vema2.sys with its version file; "DefaultUninstall"
// undoes both. Every call is journaled, other sections change nothing.
void InstallHinfSectionW(void* window, void* instance, const wchar_t* command, int show);

// "accept" (also when not given) or "decline": what the user answers the
// rights prompt of a "runas" start.
std::string machineElevationPrompt();

// Configuration manager over the same description.
CONFIGRET CM_Get_Device_ID_Size(ULONG* length, DEVINST node, ULONG flags);  // without terminator
CONFIGRET CM_Get_Device_IDA(DEVINST node, char* buffer, ULONG length, ULONG flags);
CONFIGRET CM_Get_Parent(DEVINST* parent, DEVINST node, ULONG flags);
CONFIGRET CM_Get_DevNode_Status(ULONG* status, ULONG* problem, DEVINST node, ULONG flags);

// What device I/O needs to open a device path: the interface's device and
// the driver that serves it.
struct DeviceInterfaceInfo {
  std::string path;
  std::string instanceId;
  std::string service;
  GUID interfaceGuid{};
  bool hosted = false;  // the device host answers its files (plat/device_host.h)
};
// Device paths compare without regard to case.
std::optional<DeviceInterfaceInfo> findDeviceInterface(std::string_view path);

// The description file the calls read.
std::string machineDescriptionPath();
// Reads the description into `text`. Missing: no such file (the text is
// empty); Fault: the path is there but names no regular file, or the file
// cannot be read, and `fault` says which ("a named pipe, not a file"); the
// kinds that are no file are never opened for reading, so a pipe or a
// device in its place cannot hold the caller.
enum class DescriptionRead { Read, Missing, Fault };
DescriptionRead readMachineDescription(std::string& text, std::string& fault);

// The board of a PCI function, as one SimulatedBoards entry of the
// configuration document describes a simulated board. Numbers of the KEY
// and FWRevision are hexadecimal texts, EncNumber and SlotNumber decimal.
// Absent KEY attributes other than BaseModel read 0xFFFFFFFF ("not given")
// as the configuration's reader takes them; absent numbers -1 and 0.
struct MachineBoard {
  std::uint32_t baseModel = 0;
  std::uint32_t baseVersion = 0xFFFFFFFFu;
  std::uint32_t conModel = 0xFFFFFFFFu;
  std::uint32_t conVersion = 0xFFFFFFFFu;
  std::uint32_t featureSet = 0xFFFFFFFFu;
  std::int32_t encNumber = -1;
  std::int32_t slotNumber = -1;
  std::uint32_t fwRevision = 0;
  // The board's CAN data file, as the configuration document of a
  // simulated board names it; a relative name lies beside the machine
  // description. Empty: none.
  std::string canDataFile;
  // Its UART data file (NMEA sentences or timed records), the same way.
  std::string nmeaDataFile;
};

// A device of the description whose instance id begins with "PCI\".
struct PciFunctionEntry {
  std::string instanceId;
  // The first hardware ID: the instance id up to its last backslash.
  std::string hardwareId;
  std::uint32_t bus = 0;
  std::uint32_t address = 0;  // device number << 16 | function number
  // A bridge's secondary bus ("secondary_bus"); absent: bus + 1.
  std::optional<std::uint32_t> secondaryBus;
  bool present = true;
  std::string service;
  // All hardware IDs; the first is `hardwareId`.
  std::vector<std::string> hardwareIds;
  // Absent when the device has no upper-filter property.
  std::optional<std::vector<std::string>> upperFilters;
  std::optional<MachineBoard> board;
};

// A <service> of the description: a driver that a device's filter names
// load once it is installed.
struct MachineService {
  std::string name;
  std::string driver;
  bool installed = false;
};

// Names joined by "," in an attribute: empty text is the empty list; an
// empty name ("A,,B", a leading or trailing ",") is refused (nullopt).
std::optional<std::vector<std::string>> splitNameList(std::string_view text);
std::string joinNameList(const std::vector<std::string>& names);

// The PCI functions of a description text, in file order. Any fault (a
// text that is no document, a PCI instance id without hardware ID, a board
// child other than KEY, EncNumber, SlotNumber, FWRevision, CANDataFile and
// NMEADataFile or given twice, a KEY without BaseModel, a number that does not read) answers
// false with `error` naming the device and the fault; `functions` is then
// left empty. Devices of other buses are not listed.
bool parsePciFunctions(std::string_view text, std::vector<PciFunctionEntry>& functions, std::string& error);
// The same over <root>/machine/devices.xml; a missing file is a machine
// without functions (true, nothing listed).
bool readPciFunctions(std::vector<PciFunctionEntry>& functions, std::string& error);

// The services of a description text. A service without name or driver, a
// name given twice or an `installed` that is neither "true" nor "false"
// answers false with `error`, nothing listed.
bool parseMachineServices(std::string_view text, std::vector<MachineService>& services, std::string& error);
bool readMachineServices(std::vector<MachineService>& services, std::string& error);

}  // namespace plat
