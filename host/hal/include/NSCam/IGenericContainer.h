#pragma once
// The HAL's generic container: a bounded, ordered queue of records shared by
// HAL components under a key (a configuration's timestamp) and a type. The
// zoom preview writes its master records into one; readers take copies.
#include <NSCam/MTypes.h>
#include <NSCam/v3/CustomerFovaStreamingData.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace NSCam {

class IGenericContainer {
public:
    typedef v3::Customer_FOVA_Streaming_Data Data;
    virtual ~IGenericContainer() = default;
    // Records beyond the capacity drop the oldest; a capacity of 0 keeps none.
    virtual void setCapacity(size_t capacity) = 0;
    virtual size_t capacity() const = 0;
    virtual size_t size() const = 0;
    // Appends a copy of `data`; serialised with every other append and read.
    virtual bool push(const Data& data) = 0;
    // Copies of the records, oldest first.
    virtual std::vector<Data> query() const = 0;
};

class IGenericContainerManager {
public:
    // The container of (key, type), created on first use; shared by every
    // caller of the same key and type. `userName` names the caller in logs.
    static std::shared_ptr<IGenericContainer> getWriter(const char* userName, MINT64 key, MINT32 type);
    static std::shared_ptr<IGenericContainer> getReader(const char* userName, MINT64 key, MINT32 type);
};

}  // namespace NSCam
