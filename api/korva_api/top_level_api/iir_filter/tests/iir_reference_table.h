// The reference table that tests/reference/filter_reference.py wrote: its
// stage denominators, corner responses, delay constants and FIR taps, read
// by line kind.
#pragma once
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace iir_reference {

struct DesignKey {
  int type = 0;
  int characteristic = 0;
  int order = 0;
  double f = 0.0;
  double rate = 0.0;
  int halvings = 0;
  // Members compare in declaration order, and f and rate compare as exact doubles. A lookup
  // therefore finds a design only when its frequencies are the very values that the table's text
  // parses to.
  auto operator<=>(const DesignKey&) const = default;
};

struct Design {
  std::vector<std::pair<double, double>> stages;  // {a1, a2}, first-order first, then by a2
  double cornerDb = 0.0;
};

struct Table {
  std::map<DesignKey, Design> designs;
  std::map<std::pair<int, int>, int> delayK;  // {type, order} -> K
  struct Fir {
    int n = 0;
    double fc = 0.0;
    std::vector<double> taps;
    std::vector<int> quantised;
  };
  std::vector<Fir> firs;
};

// A path that cannot be opened gives an empty table and no error, since the read loop then never
// runs. Lines of an unknown kind are skipped.
inline Table readTable(const char* path) {
  Table table;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "stage" || kind == "corner") {
      DesignKey key;
      fields >> key.type >> key.characteristic >> key.order >> key.f >> key.rate >> key.halvings;
      // The first line of a key creates its design, so stage and corner lines may come in either
      // order. A design without a corner line keeps 0 dB.
      Design& design = table.designs[key];
      if (kind == "stage") {
        double a1 = 0.0, a2 = 0.0;
        fields >> a1 >> a2;
        // Stages stay in the order of the file; nothing here sorts them.
        design.stages.emplace_back(a1, a2);
      } else {
        fields >> design.cornerDb;
      }
    } else if (kind == "delay") {
      int type = 0, order = 0, k = 0;
      fields >> type >> order >> k;
      table.delayK[{type, order}] = k;
    } else if (kind == "firtaps" || kind == "firquant") {
      int n = 0;
      double fc = 0.0;
      fields >> n >> fc;
      if (kind == "firtaps") table.firs.push_back({n, fc, {}, {}});
      // A firquant line goes to the filter of the latest firtaps line, so the taps must come
      // first. Its own n and fc are read only to step past them.
      Table::Fir& fir = table.firs.back();
      if (kind == "firtaps") {
        // The end of the line ends the loop, so the number of taps comes from the line itself and
        // not from n.
        for (double t; fields >> t;) fir.taps.push_back(t);
      } else {
        for (int q; fields >> q;) fir.quantised.push_back(q);
      }
    }
  }
  return table;
}

}  // namespace iir_reference
