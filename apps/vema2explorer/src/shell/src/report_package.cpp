// The report package: the walks over its folders, the archive written with
// libzip and its save at the user's target.
#include "shell/report_package.h"

#include <zip.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <system_error>

#include "support/shell_loggers.h"
#include "uni/replace_file.h"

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

FileList collectReportFiles(const std::string& folder, const std::string& archiveFolder) {
  FileList list;
  // A left-out file is named as the package would name it.
  const auto skip = [&archiveFolder](const std::string& relative, const char* why) {
    report_package::skip(archiveFolder.empty() ? relative : archiveFolder + "/" + relative, why);
  };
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

bool isProgramFile(const std::string& path) {
  std::array<char, 4> magic{};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(magic.data(), magic.size())) return false;
  const auto is = [&magic](const char* bytes, std::size_t size) { return std::memcmp(magic.data(), bytes, size) == 0; };
  // ELF; PE ("MZ"); Mach-O, 32 and 64 bits, either byte order, and fat.
  return is("\x7f"
            "ELF",
            4) ||
         is("MZ", 2) || is("\xfe\xed\xfa\xce", 4) || is("\xfe\xed\xfa\xcf", 4) || is("\xce\xfa\xed\xfe", 4) ||
         is("\xcf\xfa\xed\xfe", 4) || is("\xca\xfe\xba\xbe", 4);
}

PackageFiles collectPackageFiles(const std::vector<PackageSource>& sources) {
  PackageFiles package;
  std::set<std::string> names;
  const auto add = [&](const PackageSource& source, const std::string& relative) {
    const std::string name = source.archiveFolder.empty() ? relative : source.archiveFolder + "/" + relative;
    if (isProgramFile((fs::path(source.folder) / relative).string())) {
      skip(name, "a program or library");
      return;
    }
    if (names.insert(name).second) package.files.push_back({source.folder, relative, name});
  };
  for (const PackageSource& source : sources) {
    std::error_code error;
    if (source.folder.empty() || !fs::is_directory(source.folder, error)) {
      UNI_LOG(olv, info) << "Report package: no folder '" << source.folder << "' to collect";
      continue;
    }
    if (!source.onlyFile.empty()) {
      const fs::path file = fs::path(source.folder) / source.onlyFile;
      const fs::file_status status = fs::symlink_status(file, error);
      if (!error && fs::is_regular_file(status))
        add(source, source.onlyFile);
      else
        skip(source.archiveFolder.empty() ? source.onlyFile : source.archiveFolder + "/" + source.onlyFile,
             "not found");
      continue;
    }
    const FileList list = collectReportFiles(source.folder, source.archiveFolder);
    if (list.walkFailed) return {{}, true};
    for (const std::string& relative : list.files) add(source, relative);
  }
  return package;
}

int writePackage(const std::vector<PackageFile>& files, const std::string& zipPath) {
  std::error_code error;
  fs::remove(zipPath, error);
  if (error) return kPackageFailed;
  int openError = 0;
  std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open(zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError));
  if (!archive) {
    UNI_LOG(olv, error) << "Report package: cannot create " << zipPath << " (libzip " << openError << ")";
    return kPackageFailed;
  }
  for (const PackageFile& file : files) {
    // Resolved again: a file replaced by a link since the walk must not
    // bring another file in.
    const fs::path base = fs::canonical(file.folder, error);
    const fs::path source = error ? fs::path() : fs::canonical(base / file.relative, error);
    const bool inside = !error && liesBelow(source, base);
    zip_source_t* data = inside ? zip_source_file(archive.get(), source.c_str(), 0, -1) : nullptr;
    if (!data) {
      UNI_LOG(olv, error) << "Report package: cannot read " << file.archiveName;
      return kPackageFailed;
    }
    const zip_int64_t index = zip_file_add(archive.get(), file.archiveName.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) zip_source_free(data);
    if (index < 0 || zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                              kCompressionLevel) != 0) {
      UNI_LOG(olv, error) << "Report package: cannot add " << file.archiveName << ": " << zip_strerror(archive.get());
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

int writePackage(const std::string& folder, const std::vector<std::string>& files, const std::string& zipPath) {
  std::vector<PackageFile> package;
  for (const std::string& relative : files) package.push_back({folder, relative, relative});
  return writePackage(package, zipPath);
}

std::error_code savePackage(const std::string& from, const std::string& to) {
  const std::error_code error = uni::replaceFileWithCopy(to, from);
  if (error) {
    UNI_LOG(olv, error) << "Report package: " << uni::saveFailureText(to, error);
    return error;
  }
  std::error_code ignored;
  fs::remove(from, ignored);
  return {};
}

}  // namespace report_package
