// Owns the tracing device that set-up registers; shared by both loggers.
#pragma once

#include <atomic>

#include "nimbrel/nimbrel.h"

class DeviceHolder {
public:
    constexpr DeviceHolder() : m_device(nullptr), m_kept(false) {}
    ~DeviceHolder() {
        if (!m_kept) delete m_device.load(std::memory_order_acquire);
    }
    DeviceHolder(const DeviceHolder&) = delete;
    DeviceHolder& operator=(const DeviceHolder&) = delete;

    Nimbrel400::Admin::Device* get() const { return m_device.load(std::memory_order_acquire); }
    // Takes over a completely built device; only while empty.
    void adopt(Nimbrel400::Admin::Device* device) { m_device.store(device, std::memory_order_release); }
    // Leaves the device to the end of the process, undeleted: a call that
    // may still forward to it is under way.
    void KeepToProcessEnd() { m_kept = true; }

private:
    std::atomic<Nimbrel400::Admin::Device*> m_device;
    bool m_kept;
};

extern DeviceHolder g_device;
