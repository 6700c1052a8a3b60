/*
 * Keeps bytes in a fixed circular buffer whose read index, write index and count move together
 * under one mutex. The count tells full from empty, since the two indexes are equal in both
 * states. Storing advances write_ and raises count_ and stored_; taking or skipping advances read_
 * and lowers count_, so stored_ - count_ is the number of bytes that have left. The methods here
 * lock for themselves and the mutex is not recursive, so none may call another while it holds the
 * lock.
 */
#include "seriallink/byte_ring.h"

#include <algorithm>

// The storage is left uninitialised: only bytes that were put are ever read, and a large ring
// that stays mostly empty then costs no more than the bytes it carries.
ByteRing::ByteRing(size_t capacity) : buf_(new uint8_t[capacity]), size_(capacity) {}

bool ByteRing::put(uint8_t b)
{
    std::lock_guard lk(mu_);
    // With a capacity of 0 this is true at once, which also keeps the modulo below from dividing
    // by zero.
    if (count_ == size_) {
        ++dropped_;
        return false;
    }
    buf_[write_] = b;
    write_ = (write_ + 1) % size_;
    ++count_;
    ++stored_;
    return true;
}

void ByteRing::put_over(uint8_t b)
{
    std::lock_guard lk(mu_);
    if (size_ == 0)
        return;
    // Evicting lowers count_ and the store below raises it again, so a full ring stays full while
    // gone_total() grows by one.
    if (count_ == size_) {
        read_ = (read_ + 1) % size_;
        --count_;
        ++dropped_;
    }
    buf_[write_] = b;
    write_ = (write_ + 1) % size_;
    ++count_;
    ++stored_;
}

size_t ByteRing::write(std::span<const uint8_t> bytes)
{
    std::lock_guard lk(mu_);
    size_t stored = 0;
    for (uint8_t b : bytes) {
        if (count_ == size_)
            break;
        buf_[write_] = b;
        write_ = (write_ + 1) % size_;
        ++count_;
        ++stored;
    }
    // Ten bytes offered to a ring with room for six add 6 to stored_ and 4 to dropped_.
    dropped_ += bytes.size() - stored;
    stored_ += stored;
    return stored;
}

bool ByteRing::write_all(std::span<const uint8_t> bytes)
{
    std::lock_guard lk(mu_);
    // Subtracting cannot wrap, as count_ never exceeds size_; adding the two lengths could
    // overflow.
    if (size_ - count_ < bytes.size())
        return false;
    for (uint8_t b : bytes) {
        buf_[write_] = b;
        write_ = (write_ + 1) % size_;
    }
    count_ += bytes.size();
    stored_ += bytes.size();
    return true;
}

// Returns int so that the byte 0xFF comes back as 255, distinct from the -1 of an empty ring.
int ByteRing::get()
{
    std::lock_guard lk(mu_);
    if (count_ == 0)
        return -1;
    const uint8_t b = buf_[read_];
    read_ = (read_ + 1) % size_;
    --count_;
    return b;
}

size_t ByteRing::read(std::span<uint8_t> out)
{
    std::lock_guard lk(mu_);
    size_t n = 0;
    while (n < out.size() && count_ > 0) {
        out[n++] = buf_[read_];
        read_ = (read_ + 1) % size_;
        --count_;
    }
    return n;
}

size_t ByteRing::read_into(std::vector<uint8_t>& out, size_t n)
{
    std::lock_guard lk(mu_);
    n = std::min(n, count_);
    if (n == 0)
        return 0;
    // Copies in two runs where the data wraps: with size_ 8, read_ 6 and n 5, first is 2 (places 6
    // and 7), then places 0 to 2 follow and read_ becomes 3. Without a wrap the second run is
    // empty.
    size_t first = std::min(n, size_ - read_);
    out.insert(out.end(), buf_.get() + long(read_), buf_.get() + long(read_ + first));
    out.insert(out.end(), buf_.get(), buf_.get() + long(n - first));
    read_ = (read_ + n) % size_;
    count_ -= n;
    return n;
}

size_t ByteRing::skip(size_t n)
{
    std::lock_guard lk(mu_);
    n = std::min(n, count_);
    // A ring of capacity 0 always gets n = 0 here, and the test spares it a modulo by zero.
    if (n > 0)
        read_ = (read_ + n) % size_;
    count_ -= n;
    return n;
}

size_t ByteRing::count() const
{
    std::lock_guard lk(mu_);
    return count_;
}

size_t ByteRing::room() const
{
    std::lock_guard lk(mu_);
    return size_ - count_;
}

uint64_t ByteRing::dropped() const
{
    std::lock_guard lk(mu_);
    return dropped_;
}

uint64_t ByteRing::stored_total() const
{
    std::lock_guard lk(mu_);
    return stored_;
}

uint64_t ByteRing::gone_total() const
{
    std::lock_guard lk(mu_);
    return stored_ - count_;
}

void ByteRing::clear()
{
    std::lock_guard lk(mu_);
    // stored_ and dropped_ are kept, so gone_total() jumps to stored_total() and a producer
    // waiting for its mark sees its bytes as gone.
    read_ = write_ = count_ = 0;
}
