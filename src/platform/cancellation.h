// Thread cancellation around the exports. A thread cancelled while it holds
// a logger's lock would leave half a line or a failed stream behind, and no
// later record would reach the file; so cancellation is held off while an
// export works, and a cancellation that came meanwhile takes effect when the
// work is done, still inside the export, with every lock released.
#pragma once

#include <type_traits>

namespace dvplatform {

class CancellationHold {
public:
    CancellationHold();
    ~CancellationHold();
    CancellationHold(const CancellationHold&) = delete;
    CancellationHold& operator=(const CancellationHold&) = delete;

private:
    int m_previous;
};

// Ends the calling thread here when its cancellation is pending and allowed.
void TakePendingCancellation();

// Runs work with cancellation held off, then takes a pending cancellation.
template <class Work>
auto WithoutCancellation(Work&& work) -> decltype(work()) {
    if constexpr (std::is_void_v<decltype(work())>) {
        {
            CancellationHold hold;
            work();
        }
        TakePendingCancellation();
    } else {
        decltype(work()) result;
        {
            CancellationHold hold;
            result = work();
        }
        TakePendingCancellation();
        return result;
    }
}

}  // namespace dvplatform
