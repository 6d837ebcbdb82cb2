#include "RouterSeams.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex g_seamMutex;  // guards the two shared pointers
std::shared_ptr<const BoardDirectory> g_boardDirectory;
std::shared_ptr<XmlDocumentProvider> g_documentProvider;
std::atomic<FindNodeFunction> g_findNode{nullptr};
std::atomic<ApiLevelGetFunction> g_apiLevelGet{nullptr};
std::atomic<ApiLevelSetFunction> g_apiLevelSet{nullptr};

}  // namespace

void installBoardDirectory(std::shared_ptr<const BoardDirectory> directory) {
  std::lock_guard lock(g_seamMutex);
  g_boardDirectory = std::move(directory);
}

void installXmlDocumentProvider(std::shared_ptr<XmlDocumentProvider> provider) {
  std::lock_guard lock(g_seamMutex);
  g_documentProvider = std::move(provider);
}

void installFindNode(FindNodeFunction findNode) {
  g_findNode.store(findNode);
}

void installApiLevelPropertyHooks(ApiLevelGetFunction get, ApiLevelSetFunction set) {
  g_apiLevelGet.store(get);
  g_apiLevelSet.store(set);
}

std::shared_ptr<const BoardDirectory> boardDirectory() {
  std::lock_guard lock(g_seamMutex);
  return g_boardDirectory;
}

std::shared_ptr<XmlDocumentProvider> xmlDocumentProvider() {
  std::lock_guard lock(g_seamMutex);
  return g_documentProvider;
}

FindNodeFunction findNodeFunction() {
  return g_findNode.load();
}
ApiLevelGetFunction apiLevelGetFunction() {
  return g_apiLevelGet.load();
}
ApiLevelSetFunction apiLevelSetFunction() {
  return g_apiLevelSet.load();
}

int32_t installedBoardCount() {
  const auto directory = boardDirectory();
  return directory ? directory->boardCount() : 0;
}
