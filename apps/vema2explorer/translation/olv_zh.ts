<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>DialogDecision</name>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DialogDecisionYesNo</name>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DialogErrorInfo</name>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>DialogNotification</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>DialogSettings</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Color Theme</source>
        <translation>颜色主题</translation>
    </message>
    <message>
        <source>Localization</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>KORVANet Network</source>
        <translation>KORVANet 网络</translation>
    </message>
    <message>
        <source>Network Interface:</source>
        <translation>网络接口：</translation>
    </message>
    <message>
        <source>IP Address:</source>
        <translation>IP 地址：</translation>
    </message>
    <message>
        <source>Subnet Mask:</source>
        <translation>子网掩码：</translation>
    </message>
    <message>
        <source>Developer Options</source>
        <translation>开发者选项</translation>
    </message>
    <message>
        <source>Simulation overrides hardware</source>
        <translation>仿真替代硬件</translation>
    </message>
    <message>
        <source>Show factory settings</source>
        <translation>显示出厂设置</translation>
    </message>
    <message>
        <source>Log Settings</source>
        <translation>日志设置</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>VxStatusTexts</name>
    <message>
        <source>Operation completed successfully!</source>
        <translation>操作成功完成！</translation>
    </message>
    <message>
        <source>An internal system error occurred!</source>
        <translation>发生内部系统错误！</translation>
    </message>
    <message>
        <source>System error!&#xd;
%s not found.
The application will terminate.</source>
        <translation>系统错误！&#xd;
未找到 %s。
应用程序将终止。</translation>
    </message>
    <message>
        <source>Hardware import failed!</source>
        <translation>硬件导入失败！</translation>
    </message>
    <message>
        <source>Failed to load simulation configuration!</source>
        <translation>无法加载仿真配置！</translation>
    </message>
    <message>
        <source>Successfully updated the enclosure data.

KORVANet device will restart to apply new values!</source>
        <translation>机箱数据已成功更新。

KORVANet 设备将重新启动以应用新值！</translation>
    </message>
    <message>
        <source>Successfully updated the enclosure data.

Restart VELMARIS Explorer to apply new values!</source>
        <translation>机箱数据已成功更新。

请重新启动 VELMARIS Explorer 以应用新值！</translation>
    </message>
    <message>
        <source>Writing data not supported for this enclosure type!</source>
        <translation>此机箱类型不支持写入数据！</translation>
    </message>
    <message>
        <source>Invalid serial number!</source>
        <translation>序列号无效！</translation>
    </message>
    <message>
        <source>Invalid user data!</source>
        <translation>用户数据无效！</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;b&gt;Enclosure data access error.&lt;br/&gt;Try to run the app as administrator&lt;/b&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;b&gt;访问机箱数据出错。&lt;br/&gt;请以管理员身份运行应用程序&lt;/b&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Firmware Update complete.&#xd;
Please power cycle the boards.</source>
        <translation>固件更新完成。&#xd;
请重新启动板卡电源。</translation>
    </message>
    <message>
        <source>Firmware Update skipped.&#xd;
No need to power cycle the boards.</source>
        <translation>已跳过固件更新。&#xd;
无需重新启动板卡电源。</translation>
    </message>
    <message>
        <source>Firmware Update failed.&#xd;
Please retry the update before power cycling&#xd;
the boards.</source>
        <translation>固件更新失败。&#xd;
请在重新启动板卡电源之前&#xd;
重试更新。</translation>
    </message>
    <message>
        <source>Failed to access base board data.</source>
        <translation>访问基板数据失败。</translation>
    </message>
    <message>
        <source>Failed to access base board EEPROM.</source>
        <translation>访问基板 EEPROM 失败。</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to create data package!</source>
        <translation>错误！&#xd;
无法创建数据包！</translation>
    </message>
    <message>
        <source>Warning!&#xd;
No files to collect for report package!</source>
        <translation>警告！&#xd;
没有可收集到报告包的文件！</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to open the selected EEPROM backup file!</source>
        <translation>错误！&#xd;
无法打开所选的 EEPROM 备份文件！</translation>
    </message>
    <message>
        <source>Error!&#xd;
The selected EEPROM backup file is not valid&#xd;
for the target!</source>
        <translation>错误！&#xd;
所选的 EEPROM 备份文件&#xd;
不适用于该目标！</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to write data to the base EEPROM!</source>
        <translation>错误！&#xd;
无法将数据写入基板 EEPROM！</translation>
    </message>
    <message>
        <source>Error!&#xd;
Failed to write data to the connector panel EEPROM!</source>
        <translation>错误！&#xd;
无法将数据写入接线面板 EEPROM！</translation>
    </message>
    <message>
        <source>Error backing up the EEPROM files!</source>
        <translation>备份 EEPROM 文件时出错！</translation>
    </message>
    <message>
        <source>KORVA hardware is used by another application.&#xd;
VELMARIS Explorer will not be able to&#xd;
display local KORVA boards.</source>
        <translation>KORVA 硬件正被其他应用程序使用。&#xd;
VELMARIS Explorer 将无法&#xd;
显示本地 KORVA 板卡。</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;b&gt;Registry access error.&lt;br/&gt;Run the app as administrator and try again.&lt;/b&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;b&gt;访问注册表出错。&lt;br/&gt;请以管理员身份运行应用程序后重试。&lt;/b&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Unknown error encountered!&#xd;
Error code %1.</source>
        <translation>遇到未知错误！&#xd;
错误代码 %1。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>MainWindow</source>
        <translation>MainWindow</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>硬件</translation>
    </message>
    <message>
        <source>Demo</source>
        <translation>演示</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Local Hardware</source>
        <translation>本地硬件</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Sample-Generator</source>
        <translation>采样发生器</translation>
    </message>
    <message>
        <source>View</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>toolBar</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>About Qt</source>
        <translation>关于 Qt</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>Save Configuration</source>
        <translation>保存配置</translation>
    </message>
    <message>
        <source>Save Demo System to File</source>
        <translation>将演示系统保存到文件</translation>
    </message>
    <message>
        <source>Load Demo System from File</source>
        <translation>从文件加载演示系统</translation>
    </message>
    <message>
        <source>Use Selected System as Demo</source>
        <translation>将所选系统用作演示</translation>
    </message>
    <message>
        <source>Save Selected System to Demo File</source>
        <translation>将所选系统保存为演示文件</translation>
    </message>
    <message>
        <source>Firmware Update PRO</source>
        <translation>固件更新 PRO</translation>
    </message>
    <message>
        <source>Enclosure Data</source>
        <translation>机箱数据</translation>
    </message>
    <message>
        <source>Show system report</source>
        <translation>显示系统报告</translation>
    </message>
    <message>
        <source>Save system report to file</source>
        <translation>将系统报告保存到文件</translation>
    </message>
    <message>
        <source>Backup Base</source>
        <translation>备份基板</translation>
    </message>
    <message>
        <source>Backup the contents of the base EEPROM to file</source>
        <translation>将基板 EEPROM 的内容备份到文件</translation>
    </message>
    <message>
        <source>Backup Panel</source>
        <translation>备份面板</translation>
    </message>
    <message>
        <source>Backup the contents of the connector panel EEPROM to file</source>
        <translation>将接线面板 EEPROM 的内容备份到文件</translation>
    </message>
    <message>
        <source>File Restore Base</source>
        <translation>从文件恢复基板</translation>
    </message>
    <message>
        <source>Restore the contents of the base EEPROM from file</source>
        <translation>从文件恢复基板 EEPROM 的内容</translation>
    </message>
    <message>
        <source>File Restore Panel</source>
        <translation>从文件恢复面板</translation>
    </message>
    <message>
        <source>Restore the contents of the connector panel EEPROM from file</source>
        <translation>从文件恢复接线面板 EEPROM 的内容</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Software Versions</source>
        <translation>软件版本</translation>
    </message>
    <message>
        <source>Logging Configuration</source>
        <translation>日志配置</translation>
    </message>
    <message>
        <source>Update Temperatures</source>
        <translation>更新温度</translation>
    </message>
    <message>
        <source>Change Node IP</source>
        <translation>更改节点 IP</translation>
    </message>
    <message>
        <source>Reboot Node (CR)</source>
        <translation>重启节点 (CR)</translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation>软件更新</translation>
    </message>
    <message>
        <source>Factory Self Test</source>
        <translation>出厂自检</translation>
    </message>
    <message>
        <source>Selftest with relaxed limits</source>
        <translation>放宽限值的自检</translation>
    </message>
    <message>
        <source>Restart Node (WR)</source>
        <translation>重新启动节点 (WR)</translation>
    </message>
    <message>
        <source>Rename Node</source>
        <translation>重命名节点</translation>
    </message>
    <message>
        <source>Net Settings</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>EEPROM</source>
        <translation>EEPROM</translation>
    </message>
    <message>
        <source>Node Options</source>
        <translation>节点选项</translation>
    </message>
    <message>
        <source>Self Test</source>
        <translation>自检</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>固件更新</translation>
    </message>
    <message>
        <source>Configure Base EEPROM</source>
        <translation>配置基板 EEPROM</translation>
    </message>
    <message>
        <source>Configure Peripheral EEPROM</source>
        <translation>配置外设 EEPROM</translation>
    </message>
    <message>
        <source>Auto Restore Base</source>
        <translation>自动恢复基板</translation>
    </message>
    <message>
        <source>Automatically restores  Base Board EEPROM</source>
        <translation>自动恢复基板 EEPROM</translation>
    </message>
    <message>
        <source>Auto Restore Con</source>
        <translation>自动恢复接线面板</translation>
    </message>
    <message>
        <source>Automatically restores Con-Panel EEPROM</source>
        <translation>自动恢复接线面板 EEPROM</translation>
    </message>
    <message>
        <source>Channel Modules</source>
        <translation>通道模块</translation>
    </message>
    <message>
        <source>Configure Con EEPROM</source>
        <translation>配置接线面板 EEPROM</translation>
    </message>
    <message>
        <source>Select CAN Data ...</source>
        <translation>选择 CAN 数据 ...</translation>
    </message>
    <message>
        <source>Clear CAN Data</source>
        <translation>清除 CAN 数据</translation>
    </message>
    <message>
        <source>Select NMEA Data File</source>
        <translation>选择 NMEA 数据文件</translation>
    </message>
    <message>
        <source>Clear NMEA Data File</source>
        <translation>清除 NMEA 数据文件</translation>
    </message>
    <message>
        <source>Set NMEA Start Time</source>
        <translation>设置 NMEA 开始时间</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Pre-Initialized</source>
        <translation>预初始化</translation>
    </message>
    <message>
        <source>Pre-initialized with wraparound marker</source>
        <translation>带回绕标记的预初始化</translation>
    </message>
    <message>
        <source>Pre-initialized</source>
        <translation>预初始化</translation>
    </message>
    <message>
        <source>Set Date&amp;Time</source>
        <translation>设置日期和时间</translation>
    </message>
    <message>
        <source>Log</source>
        <translation>日志</translation>
    </message>
</context>
</TS>
