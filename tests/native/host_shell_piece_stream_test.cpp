// The stream the application scheme answers with: every byte once, in order, in pieces
// no larger than asked for, and its buffer released when WebKit lets go of the stream.
#include <gtest/gtest.h>

#include <string>

#include "piece_stream.h"

namespace tovrik::shell {
namespace {

struct Body {
  std::string text;
  int freed = 0;
};

GBytes* bytes_of(Body& body) {
  return g_bytes_new_with_free_func(body.text.data(), body.text.size(),
                                    [](gpointer data) { ++static_cast<Body*>(data)->freed; }, &body);
}

TEST(PieceStream, ReadsEveryByteInPiecesAndReleasesTheBuffer) {
  struct Case {
    std::size_t size, piece;
  };
  for (const Case c : {Case{0, 3584}, Case{1, 3584}, Case{3584, 3584}, Case{3585, 3584}, Case{100000, 3584},
                       Case{10, 1}}) {
    Body body{std::string(c.size, '\0')};
    for (std::size_t i = 0; i < c.size; ++i) body.text[i] = static_cast<char>(i * 7 + i / 251);
    GBytes* bytes = bytes_of(body);
    GInputStream* stream = piece_stream_new(bytes, c.piece);
    g_bytes_unref(bytes);
    const std::string name = std::to_string(c.size) + " bytes in pieces of " + std::to_string(c.piece);

    std::string got;
    char buffer[8192];
    for (;;) {
      GError* error = nullptr;
      const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
      ASSERT_GE(n, 0) << name << ": " << (error ? error->message : "");
      if (n == 0) break;
      EXPECT_LE(static_cast<std::size_t>(n), c.piece) << name;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, body.text) << name;
    EXPECT_EQ(body.freed, 0) << name;
    g_object_unref(stream);
    EXPECT_EQ(body.freed, 1) << name;
  }
}

// WebKit reads asynchronously from the main loop, one piece after the other.
TEST(PieceStream, AsynchronousReadsFromTheMainLoop) {
  Body body{std::string(20000, 'x')};
  body.text.back() = 'y';
  GBytes* bytes = bytes_of(body);
  GInputStream* stream = piece_stream_new(bytes, 3584);
  g_bytes_unref(bytes);

  struct Reading {
    GMainLoop* loop;
    char buffer[8192];
    std::string got;
    int reads = 0;
    bool failed = false;
  } reading{g_main_loop_new(nullptr, FALSE), {}, {}, 0, false};
  struct Next {
    static void read(GInputStream* s, Reading* r) {
      g_input_stream_read_async(s, r->buffer, sizeof r->buffer, G_PRIORITY_DEFAULT, nullptr, done, r);
    }
    static void done(GObject* source, GAsyncResult* result, gpointer data) {
      auto* r = static_cast<Reading*>(data);
      const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
      ++r->reads;
      if (n < 0) r->failed = true;
      if (n <= 0) {
        g_main_loop_quit(r->loop);
        return;
      }
      r->got.append(r->buffer, static_cast<std::size_t>(n));
      read(G_INPUT_STREAM(source), r);
    }
  };
  Next::read(stream, &reading);
  EXPECT_EQ(reading.reads, 0) << "the callback ran inside the call";
  g_main_loop_run(reading.loop);
  g_main_loop_unref(reading.loop);

  EXPECT_FALSE(reading.failed);
  EXPECT_EQ(reading.got, body.text);
  EXPECT_EQ(reading.reads, 7);  // six pieces, then the end
  g_object_unref(stream);
  EXPECT_EQ(body.freed, 1);
}

TEST(PieceStream, ACancelledReadFails) {
  Body body{"abc"};
  GBytes* bytes = bytes_of(body);
  GInputStream* stream = piece_stream_new(bytes, 3584);
  g_bytes_unref(bytes);
  GCancellable* cancellable = g_cancellable_new();
  g_cancellable_cancel(cancellable);
  char buffer[16];
  GError* error = nullptr;
  EXPECT_EQ(g_input_stream_read(stream, buffer, sizeof buffer, cancellable, &error), -1);
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED));
  g_error_free(error);
  g_object_unref(cancellable);
  g_object_unref(stream);
  EXPECT_EQ(body.freed, 1);
}

}  // namespace
}  // namespace tovrik::shell
