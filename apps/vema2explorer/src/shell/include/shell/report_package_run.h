// The report package made on a worker thread behind the busy dialog: the
// GUI thread runs the dialog's modal loop while the worker lists and packs
// the sources into a temporary archive; what the worker found is read only
// after the join. GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "shell/report_package.h"

class QWidget;

struct ReportPackageRun {
  // The configuration folder, where the save dialog starts; set by the
  // caller.
  std::string folder;
  // What is packed, in this order; set by the caller.
  std::vector<report_package::PackageSource> sources;
  // The temporary archive in the platform's private temporary folder (set
  // by the worker; empty when it could not be named).
  std::string tempPath;
  // The walk over a folder failed.
  bool walkFailed = false;
};

// The busy dialog "System" ("Collecting report package files.") over
// `parent` until the worker ends; the worker's code: a report package code,
// or kProgressWorkFailed when the work threw or no thread could start.
std::int32_t collectReportPackage(QWidget* parent, ReportPackageRun& run);

// The package saved at `target` on a worker behind the busy dialog "System"
// ("Saving report package."): the copy of a large package and its flush to
// the disk are no wait of the GUI thread. The cause of a failure, the
// temporary package then kept.
std::error_code saveReportPackage(QWidget* parent, const ReportPackageRun& run, const std::string& target);
