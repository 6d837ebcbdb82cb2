// The configuration document the explorer starts from when it finds none it
// can accept: the documentation section with the allowed values, and the
// settings the device library starts with by default.
#include "exq/korva_cfg_handler.h"

namespace exq {

const char* const kKorvaCfgTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<vmpxi_api_config>
	<Definition>
		<!--This section contains In-XML-help and Information about how to read the section Configuration -->
		<!--This section is not evaluated/used by the software and serves only documentation purposes -->
		<Logger>
			<LogLevel>
				<ID0>LogKernelCalls</ID0>
				<ID1>LogDeveloperDebug</ID1>
				<ID2>LogFuncCalls</ID2>
				<ID3>LogCommand</ID3>
				<ID4>LogOnWarning</ID4>
				<ID5>LogOnError</ID5>
				<ID6>LogOff</ID6>
			</LogLevel>
			<LogType>
				<ID0>Normal</ID0>
				<!--Asynchronous, with OS-Write-Caching -->
				<ID1>FailSafe</ID1>
				<!--Synchronous, with OS-Write-Caching (slower, but helps on App-Crashes) -->
				<ID2>CrashSafe</ID2>
				<!--Synchronous, no OS-Caching (very slow, all data immediately flushed to HDD-Buffer) -->
			</LogType>
			<LogAppend>
				<ID0>Append</ID0>
				<ID1>Overwrite</ID1>
			</LogAppend>
		</Logger>
		<ParamUpdate>
			<ForceUpdateChannel>
				<ID0>False</ID0>
				<ID1>True</ID1>
			</ForceUpdateChannel>
			<ForceUpdateAcquisition>
				<ID0>False</ID0>
				<ID1>True</ID1>
			</ForceUpdateAcquisition>
		</ParamUpdate>
		<Misc>
			<CacheMergeResult>
				<ID0>True</ID0>
				<!--Default setting. Boarddata is precached for faster startup -->
				<ID1>False</ID1>
				<!--no precaching, failsafe -->
			</CacheMergeResult>
			<ResultType>
				<!--Verbosity level of configuration result xml-->
				<ID0>Verbose</ID0>
				<!--Default setting. All results, even OK, are logged-->
				<ID1>Terse</ID1>
				<!--Terse output. Only errors and warnings are logged-->
			</ResultType>
		</Misc>
	</Definition>
	<Configuration>
		<!--The actual configuration section -->
		<!--This section is actually used by the software -->
		<Logger>
			<LogLevel>LogOnError</LogLevel>
			<LogType>Normal</LogType>
			<LogAppend>Append</LogAppend>
			<!--LogFile can either be: -->
			<!--nothing -> file will be put in AllUsers/Documents with automated filename -->
			<!--a singe Filename-> will be put in AllUsers/Documents -->
			<!--just a Path -> will be put in the path with an automated filename -->
			<!--full qualified path/filename -> will be put exactly there -->
			<LogFile>VeMaKorva_Dev.Log</LogFile>
			<CmdLogFile>VeMaKorva.log</CmdLogFile>
			<LogFileRotationSize>104857600</LogFileRotationSize>
			<CmdLogFileRotationSize>104857600</CmdLogFileRotationSize>
		</Logger>
		<ParamUpdate>
			<ForceUpdateChannel>False</ForceUpdateChannel>
			<ForceUpdateAcquisition>False</ForceUpdateAcquisition>
		</ParamUpdate>
		<Misc>
			<ResultType>Verbose</ResultType>
		</Misc>
		<Simulation>
			<!--SimulationMode Setting:-->
			<!-- SIMMODE_NORMAL: Simulate if no physical boards are detected-->
			<!-- SIMMODE_OFF   : Don't simulate anything-->
			<!-- SIMMODE_FORCE : Always use simulation-->
			<SimulationMode>SIMMODE_NORMAL</SimulationMode>
			<!-- deprecated: old simulation switch for compatibility. Values are: true, false, force -->
			<Enabled>true</Enabled>
			<SimulatedEnclosures>
				<!--Enclosure simulation info-->
			</SimulatedEnclosures>
			<SimulatedBoards>
				<!--set Peak Scale of AI simulated Signals to a %-Level of full scale -->
				<AIScale>80</AIScale>
				<!--Simulated Boards will be added to the system in the sequence of their definition (by ID) -->
				<!--When using simulated Boards, physical boards won't be used -->
			</SimulatedBoards>
		</Simulation>
	</Configuration>
</vmpxi_api_config>
)";

}  // namespace exq
