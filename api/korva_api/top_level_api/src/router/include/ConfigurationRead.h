// The reads of a board's configuration document: while a
// ConfigurationReadScope lives on the calling thread, a getter that reports
// a level worked out from other settings (a counter's effective threshold)
// answers the level its setter stored instead, so that the saved document,
// set again, puts the board back as it was. Scopes nest.
#pragma once

class ConfigurationReadScope {
 public:
  ConfigurationReadScope();
  ~ConfigurationReadScope();
  ConfigurationReadScope(const ConfigurationReadScope&) = delete;
  ConfigurationReadScope& operator=(const ConfigurationReadScope&) = delete;
};

bool isConfigurationRead();
