// The relay module over the relay library's ten entry points.
#include "korva_cal/pickering_pil.h"

#include <vector>

#include "plat/dynlib.h"

namespace pickering_pil {
namespace {

constexpr const char* kLibraryName = "Pilpxi.dll";
constexpr std::uint32_t kInterlockAttribute = 1029;
constexpr std::size_t kCardIdSize = 73;
constexpr std::size_t kErrorTextSize = 256;

enum State : std::int32_t { NotInitialized = 0, DriverMissing = 1, NoCard = 2, Ready = 3 };

}  // namespace

struct PickeringPilInterface::Impl {
  struct Card {
    std::uint32_t cardNumber = 0;
    std::uint32_t bus = 0;
    std::uint32_t slot = 0;
    std::string cardId;
  };

  std::int32_t state = NotInitialized;
  std::vector<Card> cards;
  std::string version;
  plat::HMODULE module = nullptr;
  std::string lastError;

  std::uint32_t (*countFreeCards)(std::uint32_t*) = nullptr;
  std::uint32_t (*openCards)() = nullptr;
  std::uint32_t (*closeCards)() = nullptr;
  std::uint32_t (*cardId)(std::uint32_t, char*) = nullptr;
  std::uint32_t (*cardLoc)(std::uint32_t, std::uint32_t*, std::uint32_t*) = nullptr;
  std::uint32_t (*pilVersion)() = nullptr;
  std::uint32_t (*opBit)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t) = nullptr;
  std::uint32_t (*viewBit)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) = nullptr;
  std::uint32_t (*getAttribute)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t*) = nullptr;
  std::uint32_t (*errorMessage)(std::uint32_t, char*) = nullptr;

  template <class Entry>
  void resolve(Entry& entry, const char* name) {
    entry = reinterpret_cast<Entry>(plat::GetProcAddress(module, name));
  }
  bool allBound() const {
    return countFreeCards && openCards && closeCards && cardId && cardLoc && pilVersion && opBit && viewBit &&
           getAttribute && errorMessage;
  }
  std::string errorText(std::uint32_t code) const {
    if (!errorMessage) return "Pickering PIL error " + std::to_string(code);
    char text[kErrorTextSize] = {};
    errorMessage(code, text);
    text[kErrorTextSize - 1] = '\0';
    return text;
  }
};

PickeringPilInterface::PickeringPilInterface() : impl_(std::make_unique<Impl>()) {}

PickeringPilInterface::~PickeringPilInterface() {
  if (!impl_->module) return;
  if (impl_->closeCards) impl_->closeCards();
  plat::FreeLibrary(impl_->module);
}

void PickeringPilInterface::init() {
  Impl& d = *impl_;
  d.cards.clear();
  d.state = NotInitialized;
  d.lastError.clear();
  // A missing library raises no system dialog here: the loader only
  // answers null.
  if (!d.module) d.module = plat::LoadLibraryA(kLibraryName);
  if (!d.module) {
    d.state = DriverMissing;
    return;
  }
  d.resolve(d.countFreeCards, "PIL_CountFreeCards");
  d.resolve(d.openCards, "PIL_OpenCards");
  d.resolve(d.closeCards, "PIL_CloseCards");
  d.resolve(d.cardId, "PIL_CardId");
  d.resolve(d.cardLoc, "PIL_CardLoc");
  d.resolve(d.pilVersion, "PIL_Version");
  d.resolve(d.opBit, "PIL_OpBit");
  d.resolve(d.viewBit, "PIL_ViewBit");
  d.resolve(d.getAttribute, "PIL_GetAttribute");
  d.resolve(d.errorMessage, "PIL_ErrorMessage");
  if (!d.allBound()) {
    // Unusable without all its entry points: nothing is called through it,
    // not even the close at destruction.
    plat::FreeLibrary(d.module);
    d = Impl{};
    d.state = DriverMissing;
    return;
  }
  d.version = std::to_string(d.pilVersion());
  std::uint32_t count = 0;
  if (const std::uint32_t e = d.countFreeCards(&count); e != 0) {
    d.lastError = d.errorText(e);
    d.state = NoCard;
    return;
  }
  if (count == 0) {
    d.state = NoCard;
    return;
  }
  const std::uint32_t opened = d.openCards();
  if (opened == 0) {
    d.state = NoCard;
    return;
  }
  for (std::uint32_t card = 1; card <= opened; ++card) {
    Impl::Card entry;
    entry.cardNumber = card;
    d.cardLoc(card, &entry.bus, &entry.slot);
    char id[kCardIdSize] = {};
    d.cardId(card, id);
    id[kCardIdSize - 1] = '\0';
    entry.cardId = id;
    d.cards.push_back(std::move(entry));
  }
  d.state = Ready;
}

std::string PickeringPilInterface::infoText() const {
  const Impl& d = *impl_;
  switch (d.state) {
    case NotInitialized:
      return "Pickering PIL: not initialized";
    case DriverMissing:
      return "Pickering PIL: driver not found (Pilpxi.dll not installed) - Pickering commands disabled";
    case NoCard: {
      std::string text = "Pickering PIL: driver found (v" + d.version + "), no card detected";
      if (!d.lastError.empty()) text += " (" + d.lastError + ")";
      return text;
    }
    case Ready: {
      std::string text =
          "Pickering PIL: driver found (v" + d.version + "), " + std::to_string(d.cards.size()) + " card(s) found";
      for (const Impl::Card& card : d.cards)
        text += " [Card " + std::to_string(card.cardNumber) + ": " + card.cardId + " @ Bus " +
                std::to_string(card.bus) + "/Slot " + std::to_string(card.slot) + "]";
      return text;
    }
    default:
      return "Pickering PIL: unknown state";
  }
}

bool PickeringPilInterface::interlockState(std::uint32_t card, std::uint32_t subUnit, bool& state,
                                           std::string& error) const {
  if (impl_->state != Ready) {
    error = infoText();
    return false;
  }
  std::uint32_t value = 0;
  if (const std::uint32_t e = impl_->getAttribute(card, subUnit, 1, kInterlockAttribute, &value); e != 0) {
    error = impl_->errorText(e);
    return false;
  }
  state = value != 0;
  return true;
}

bool PickeringPilInterface::viewBit(std::uint32_t card, std::uint32_t subUnit, std::uint32_t bit, bool& state,
                                    std::string& error) const {
  if (impl_->state != Ready) {
    error = infoText();
    return false;
  }
  std::uint32_t value = 0;
  if (const std::uint32_t e = impl_->viewBit(card, subUnit, bit, &value); e != 0) {
    error = impl_->errorText(e);
    return false;
  }
  state = value != 0;
  return true;
}

bool PickeringPilInterface::opBit(std::uint32_t card, std::uint32_t subUnit, std::uint32_t bit, bool close,
                                  std::string& error) const {
  if (impl_->state != Ready) {
    error = infoText();
    return false;
  }
  if (const std::uint32_t e = impl_->opBit(card, subUnit, bit, close ? 1 : 0); e != 0) {
    error = impl_->errorText(e);
    return false;
  }
  return true;
}

}  // namespace pickering_pil
