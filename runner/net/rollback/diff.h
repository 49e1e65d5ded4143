// The sync-test state diff: when a re-simulated frame's checksum differs from the first run's, both
// saved states are read into detached instances and compared field by field and, through their
// variables, down every struct, array, method and curve they reach. It only reads and prints.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

class KKObjectBase;
struct RValue;
struct ScriptArray;
class MemberMapView;

class RollbackStateDiff {
  public:
    void Run(const uint8_t* base, size_t baseLength, const uint8_t* again, size_t againLength);

    void CompareValue(int32_t index, const char* name, const std::string& path, const RValue* a,
                      const RValue* b);
    void CompareObject(int32_t index, const char* name, const std::string& path, KKObjectBase* a,
                       KKObjectBase* b);
    void CompareMemberMaps(int32_t index, const char* name, const std::string& path, KKObjectBase* a,
                           KKObjectBase* b);
    void CompareArrays(int32_t index, const char* name, const std::string& path, ScriptArray* a,
                       ScriptArray* b);
    void CompareCurve(int32_t index, const char* name, const std::string& path, KKObjectBase* a,
                      KKObjectBase* b);
    void CompareCurveChannel(int32_t index, const char* name, const std::string& path, KKObjectBase* a,
                             KKObjectBase* b);
    void CompareCurvePoint(int32_t index, const char* name, const std::string& path, KKObjectBase* a,
                           KKObjectBase* b);
    void CompareStrings(int32_t index, const char* name, const std::string& label, const char* a,
                        const char* b);
    void CompareInts(int32_t index, const char* name, const std::string& label, int32_t a, int32_t b);
    void CompareUnsigned(int32_t index, const char* name, const std::string& label, uint32_t a, uint32_t b);
    void CompareFloats(int32_t index, const char* name, const std::string& label, float a, float b);
    void ComparePointers(int32_t index, const char* name, const std::string& label, uint64_t a, uint64_t b);

  private:
    std::unordered_set<const void*> seen_;
};
