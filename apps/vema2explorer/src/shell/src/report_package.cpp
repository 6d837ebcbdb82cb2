// The report package: the walk over the configuration folder, the archive
// written with libzip and the move to the user's target.
#include "shell/report_package.h"

#include <zip.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "support/shell_loggers.h"

namespace report_package {

namespace fs = std::filesystem;

namespace {

// Deflate's strongest level.
constexpr zip_uint32_t kCompressionLevel = 9;

// Whether `path` lies strictly below `folder` (both canonical).
bool liesBelow(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
    if (p == path.end() || *p != *f) return false;
  return p != path.end();
}

void skip(const std::string& relative, const char* why) {
  UNI_LOG(olv, warning) << "Report package: " << relative << " left out (" << why << ")";
}

struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

}  // namespace

bool isLockFilePath(const std::string& relative) { return relative.find("lock_file") != std::string::npos; }

FileList collectReportFiles(const std::string& folder) {
  FileList list;
  std::error_code error;
  const fs::path base = fs::canonical(folder, error);
  if (error) {
    UNI_LOG(olv, error) << "Report package: cannot walk " << folder << ": " << error.message();
    list.walkFailed = true;
    return list;
  }
  fs::recursive_directory_iterator walk(base, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::directory_entry& entry = *walk;
    const std::string relative = entry.path().lexically_relative(base).generic_string();
    std::error_code kindError;
    const fs::file_status status = entry.symlink_status(kindError);
    if (kindError) {
      skip(relative, kindError.message().c_str());
      continue;
    }
    if (fs::is_directory(status)) continue;
    if (fs::is_symlink(status)) {
      skip(relative, "a link");
      continue;
    }
    if (!fs::is_regular_file(status)) {
      skip(relative, "no regular file");
      continue;
    }
    std::error_code resolveError;
    const fs::path resolved = fs::canonical(entry.path(), resolveError);
    if (resolveError || !liesBelow(resolved, base)) {
      skip(relative, "outside the folder");
      continue;
    }
    if (isLockFilePath(relative)) {
      skip(relative, "a lock file");
      continue;
    }
    list.files.push_back(relative);
  }
  if (error) {
    UNI_LOG(olv, error) << "Report package: cannot walk " << folder << ": " << error.message();
    list.files.clear();
    list.walkFailed = true;
  }
  return list;
}

int writePackage(const std::string& folder, const std::vector<std::string>& files, const std::string& zipPath) {
  std::error_code error;
  fs::remove(zipPath, error);
  if (error) return kPackageFailed;
  int openError = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
  if (!archive) {
    UNI_LOG(olv, error) << "Report package: cannot create " << zipPath << " (libzip " << openError << ")";
    return kPackageFailed;
  }
  const fs::path base = fs::canonical(folder, error);
  if (error) return kPackageFailed;
  for (const std::string& relative : files) {
    // Resolved again: a file replaced by a link since the walk must not
    // bring another file in.
    const fs::path source = fs::canonical(base / relative, error);
    const bool inside = !error && liesBelow(source, base);
    zip_source_t* data = inside ? zip_source_file(archive.get(), source.c_str(), 0, -1) : nullptr;
    if (!data) {
      UNI_LOG(olv, error) << "Report package: cannot read " << relative;
      return kPackageFailed;
    }
    const zip_int64_t index = zip_file_add(archive.get(), relative.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(data);
    if (index < 0 || zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                              kCompressionLevel) != 0) {
      UNI_LOG(olv, error) << "Report package: cannot add " << relative << ": " << zip_strerror(archive.get());
      return kPackageFailed;
    }
  }
  // The files are read and compressed here.
  if (zip_close(archive.get()) != 0) {
    UNI_LOG(olv, error) << "Report package: cannot write " << zipPath << ": " << zip_strerror(archive.get());
    fs::remove(zipPath, error);
    return kPackageFailed;
  }
  archive.release();
  return kPacked;
}

bool movePackage(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (!error) return true;
  if (error != std::errc::cross_device_link) {
    UNI_LOG(olv, error) << "Report package: cannot move to " << to << ": " << error.message();
    return false;
  }
  if (!fs::copy_file(from, to, fs::copy_options::overwrite_existing, error)) {
    UNI_LOG(olv, error) << "Report package: cannot copy to " << to << ": " << error.message();
    std::error_code ignored;
    fs::remove(to, ignored);
    return false;
  }
  fs::remove(from, error);
  return true;
}

}  // namespace report_package
