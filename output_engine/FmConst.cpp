// FmConst: the two lookups of the vocabulary tables; codes compare as texts ("0300" is not "300").
#include "output_engine/FmConst.h"

namespace output_engine {

bool FindZokuseiName(const std::string& code, int& row) {
  for (int i = 0; i < 33; ++i) {
    if (code == tblAttrNames[i].code) {
      row = i + 1;
      return true;
    }
  }
  return false;
}

int FindKankyouIndex(const std::string& code) {
  for (int i = 0; i < 27; ++i)
    if (code == tblEnvItems[i].code) return i + 1;
  return 0;
}

}  // namespace output_engine
