// listing_build: joins the board listing sources, checks the enclosure
// listing and packs both into the listing archive (see ListingBuild.h).
#include <iostream>

#include "ListingBuild.h"

int main(int argc, char** argv) {
  std::string errors;
  const int result = listing_build::runListingBuild(std::vector<std::string>(argv + 1, argv + argc), errors);
  std::cerr << errors;
  return result;
}
