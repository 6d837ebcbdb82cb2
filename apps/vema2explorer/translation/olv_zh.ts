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
        <source>Invalid serial number!</source>
        <translation>序列号无效！</translation>
    </message>
    <message>
        <source>Invalid user data!</source>
        <translation>用户数据无效！</translation>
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
        <source>Error backing up the EEPROM files!</source>
        <translation>备份 EEPROM 文件时出错！</translation>
    </message>
    <message>
        <source>Unknown error encountered!&#xd;
Error code %1.</source>
        <translation>遇到未知错误！&#xd;
错误代码 %1。</translation>
    </message>
</context>
</TS>
