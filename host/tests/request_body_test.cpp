/*
 * Checks read_request_body, which reads a GIO input stream into a string up to a byte bound. It
 * returns a variant holding the text at index 0 or an error text at index 1: the caller's text
 * when the body passes the bound, or a message starting "the save could not be read: " when the
 * stream fails.
 */
#include "gtk/request_body.h"

#include <gtest/gtest.h>

#include <string>

namespace ondaro::gtk {
namespace {

// The memory stream takes its own reference to the bytes, so ours is released at once, and the
// caller unrefs the stream.
GInputStream* stream_of(const std::string& text) {
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  return stream;
}

TEST(RequestBody, IsReadWholeAcrossManyReads) {
  // Longer than one read, NUL bytes and all.
  std::string text(2'500'000, 'x');
  // A NUL in the middle checks that the length is kept rather than the text being cut at the first
  // zero byte.
  text[1'200'000] = '\0';
  text.back() = '}';
  GInputStream* stream = stream_of(text);
  auto body = read_request_body(stream, text.size(), "too large");
  g_object_unref(stream);
  ASSERT_EQ(body.index(), 0u);
  EXPECT_EQ(std::get<0>(body), text);
}

TEST(RequestBody, AnEmptyBodyIsEmptyText) {
  GInputStream* stream = stream_of("");
  auto body = read_request_body(stream, 10, "too large");
  g_object_unref(stream);
  ASSERT_EQ(body.index(), 0u);
  EXPECT_EQ(std::get<0>(body), "");
}

TEST(RequestBody, OneByteOverTheBoundIsRefusedWithTheGivenText) {
  // 1,048,577 bytes is one byte past the 1 MiB (1,048,576-byte) bound.
  GInputStream* stream = stream_of(std::string(1'048'577, 'y'));
  auto body = read_request_body(stream, 1'048'576, "bridge message is too large");
  g_object_unref(stream);
  ASSERT_EQ(body.index(), 1u);
  EXPECT_EQ(std::get<1>(body), "bridge message is too large");
}

TEST(RequestBody, AStreamThatFailsGivesItsError) {
  GInputStream* stream = stream_of("abc");
  // Closing the stream first makes the read fail.
  g_input_stream_close(stream, nullptr, nullptr);
  auto body = read_request_body(stream, 10, "too large");
  g_object_unref(stream);
  ASSERT_EQ(body.index(), 1u);
  EXPECT_EQ(std::get<1>(body).rfind("the save could not be read: ", 0), 0u) << std::get<1>(body);
}

}  // namespace
}  // namespace ondaro::gtk
