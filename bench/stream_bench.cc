// Live-stream figures: frames per second and CPU per stream delivered to a
// callback; CPU per stream while recording to AVI, beside the ffmpeg program
// copying the same stream into an AVI file; how many 1080p-class streams one
// core receives (and records).
//
// The camera is the emulator program (build/quorvel-emu --rtsp-port 0) in a
// process of its own, so that the CPU time measured here is the library's
// alone (getrusage of this process; the emulator's encoders are not in it).
// Each benchmark plays N streams, waits until every one delivers (and, when
// recording, until every file is open), then measures for a fixed time:
//   fps_per_stream      video frames per second delivered to each callback
//   cpu_pct_per_stream  CPU time of this process per stream, in % of a core
//   mbit_per_stream     bytes delivered per stream, in Mbit/s
//   streams_per_core    100 / cpu_pct_per_stream (an extrapolation from the
//                       measured per-stream CPU)
// BM_RecordBesideFfmpeg runs one recording stream and one
// `ffmpeg -rtsp_transport tcp -i URL -c copy out.avi` on the same shared
// emulator stream over the same 40 s window, 5 s after both files are
// under way; ffmpeg's CPU time comes from /proc/PID/stat (utime + stime) at
// both ends of the window.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/compat.h"
#include "emu_process.h"
#include "quorvel/quorvel.h"

extern char** environ;

namespace {

struct StreamCounter {
  std::atomic<long> video{0};
  std::atomic<long> bytes{0};
  std::atomic<long> params{0};
};

long CountFrame(long, unsigned long type, char*, unsigned long length, FRAME_EXTDATA* extra) {
  StreamCounter* c = static_cast<StreamCounter*>(extra->user);
  if (type == QV_FRAME_VIDEO) ++c->video;
  if (type == QV_FRAME_AVPARAM) ++c->params;
  if (type != QV_FRAME_AVPARAM) c->bytes += static_cast<long>(length);
  return 0;
}

std::atomic<int> g_files_open{0};

long CountRecordEvents(long, long code, const char*, void*) {
  if (code == EVNET_RECORD_FILEBEGIN) ++g_files_open;
  return 0;
}

// CPU seconds (user + system) of another process so far; -1 when unknown.
double ProcessCpuSeconds(pid_t pid) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = fopen(path, "r");
  if (f == nullptr) return -1;
  char buf[1024];
  size_t n = fread(buf, 1, sizeof(buf) - 1, f);
  fclose(f);
  buf[n] = '\0';
  // Fields after the command name in parentheses: state is field 3,
  // utime 14 and stime 15.
  char* p = strrchr(buf, ')');
  if (p == nullptr) return -1;
  unsigned long utime = 0, stime = 0;
  if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
    return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long FileBytes(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

std::string MakeDir() {
  char templ[] = "/tmp/quorvel-stream-bench-XXXXXX";
  char* dir = mkdtemp(templ);
  return dir != nullptr ? dir : "";
}

void RemoveDir(const std::string& dir) {
  if (dir.empty()) return;
  std::string cmd = "rm -rf '" + dir + "'";
  if (system(cmd.c_str()) != 0) perror("rm");
}

// An ffmpeg program copying a stream into an AVI file.
struct FfmpegCopy {
  pid_t pid = -1;

  bool Start(const std::string& url, const std::string& out) {
    std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport",
                                     "tcp", "-i", url, "-c", "copy", "-y", out};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) == 0;
  }
  // Asks it to finish its file (as `q` would) and waits.
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGINT);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~FfmpegCopy() { Stop(); }
};

struct Window {
  double wall = 0;
  double cpu = 0;
  long video = 0;
  long bytes = 0;
};

bool WaitAll(const std::vector<StreamCounter>& counters, int record_files) {
  unsigned long deadline = GetTickCount() + 30000;
  for (;;) {
    bool all = g_files_open >= record_files;
    for (const StreamCounter& c : counters) all = all && c.video > 25;
    if (all) return true;
    if (GetTickCount() > deadline) return false;
    SleepMs(50);
  }
}

// Plays `streams` streams from an emulator started with `emu_args`, each
// recorded into its own AVI file when `record` is set, and measures
// `seconds` once all of them deliver.
void PlayStreams(benchmark::State& state, const std::vector<std::string>& emu_args, int streams,
                 int seconds, bool record) {
  benchsupport::EmulatorProcess emu;
  int rtsp_port = 0;
  std::vector<std::string> emu_extra = {"--rtsp-port", "0"};
  emu_extra.insert(emu_extra.end(), emu_args.begin(), emu_args.end());
  if (!emu.Start(emu_extra, "quorvel-emu rtsp on 127.0.0.1:%d", &rtsp_port)) {
    state.SkipWithError("emulator did not start");
    return;
  }
  std::string dir = record ? MakeDir() : "";
  g_files_open = 0;
  IP_NET_DVR_SetStatusEventCallBack(&CountRecordEvents, nullptr);
  std::vector<StreamCounter> counters(static_cast<size_t>(streams));
  std::vector<long> handles;
  for (int i = 0; i < streams; ++i) {
    ClientInfo info;
    memset(&info, 0, sizeof(info));
    info.port = rtsp_port;
    info.codec_family = 1;
    info.user_data = &counters[static_cast<size_t>(i)];
    handles.push_back(IP_NET_DVR_RealPlayEx("127.0.0.1", "admin", "admin", &CountFrame, &info, 0));
  }
  for (int i = 0; record && i < streams; ++i) {
    unsigned long deadline = GetTickCount() + 30000;
    while (counters[static_cast<size_t>(i)].params == 0 && GetTickCount() < deadline) SleepMs(20);
    std::string file = dir + "/stream-" + std::to_string(i) + ".avi";
    IP_NET_DVR_StartRecord(handles[static_cast<size_t>(i)], file.c_str(), 3600, 0);
  }
  if (!WaitAll(counters, record ? streams : 0)) state.SkipWithError("streams did not start");

  Window w;
  long video0 = 0, bytes0 = 0;
  for (StreamCounter& c : counters) {
    video0 += c.video;
    bytes0 += c.bytes;
  }
  double cpu0 = benchsupport::CpuSeconds();
  unsigned long t0 = GetTickCount();
  for (auto _ : state) SleepMs(static_cast<unsigned long>(seconds) * 1000);
  w.wall = static_cast<double>(GetTickCount() - t0) / 1000.0;
  w.cpu = benchsupport::CpuSeconds() - cpu0;
  for (StreamCounter& c : counters) {
    w.video += c.video;
    w.bytes += c.bytes;
  }
  for (long h : handles) IP_NET_DVR_StopRealPlay(h);
  IP_NET_DVR_SetStatusEventCallBack(nullptr, nullptr);
  RemoveDir(dir);
  double cpu_pct = 100.0 * w.cpu / w.wall / streams;
  state.counters["fps_per_stream"] = static_cast<double>(w.video - video0) / w.wall / streams;
  state.counters["cpu_pct_per_stream"] = cpu_pct;
  state.counters["mbit_per_stream"] =
      static_cast<double>(w.bytes - bytes0) * 8 / 1e6 / w.wall / streams;
  state.counters["streams_per_core"] = cpu_pct > 0 ? 100.0 / cpu_pct : 0;
}

const std::vector<std::string> k1080p = {"--rtsp-size",    "1920x1080", "--rtsp-bitrate", "4000",
                                         "--rtsp-pattern", "snow",      "--rtsp-shared"};

// 320x240 H.264 at 25 fps with G.711, one encoder per stream.
void BM_LiveStreamSmall(benchmark::State& state) {
  PlayStreams(state, {}, static_cast<int>(state.range(0)), 8, false);
}
BENCHMARK(BM_LiveStreamSmall)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

// 1920x1080 H.264 at 25 fps, 4 Mbit/s, with G.711; one shared encoder, so
// the emulator's cost does not grow with the number of streams.
void BM_LiveStream1080p(benchmark::State& state) {
  PlayStreams(state, k1080p, static_cast<int>(state.range(0)), 8, false);
}
BENCHMARK(BM_LiveStream1080p)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

// The same streams, each also recorded to an AVI file under /tmp.
void BM_RecordLive1080p(benchmark::State& state) {
  PlayStreams(state, k1080p, static_cast<int>(state.range(0)), 8, true);
}
BENCHMARK(BM_RecordLive1080p)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->Unit(benchmark::kSecond)
    ->UseRealTime();

// One stream recorded by the library and the same shared stream copied into
// an AVI file by ffmpeg, measured over one 40 s window (ffmpeg's CPU time
// is counted in 10 ms ticks).
void BM_RecordBesideFfmpeg(benchmark::State& state) {
  benchsupport::EmulatorProcess emu;
  int rtsp_port = 0;
  std::vector<std::string> emu_extra = {"--rtsp-port", "0"};
  emu_extra.insert(emu_extra.end(), k1080p.begin(), k1080p.end());
  if (!emu.Start(emu_extra, "quorvel-emu rtsp on 127.0.0.1:%d", &rtsp_port)) {
    state.SkipWithError("emulator did not start");
    return;
  }
  std::string dir = MakeDir();
  std::string lib_file = dir + "/library.avi";
  std::string ff_file = dir + "/ffmpeg.avi";
  std::string url = "rtsp://admin:admin@127.0.0.1:" + std::to_string(rtsp_port);
  FfmpegCopy ffmpeg;
  if (!ffmpeg.Start(url, ff_file)) {
    state.SkipWithError("ffmpeg did not start");
    RemoveDir(dir);
    return;
  }
  g_files_open = 0;
  IP_NET_DVR_SetStatusEventCallBack(&CountRecordEvents, nullptr);
  std::vector<StreamCounter> counters(1);
  ClientInfo info;
  memset(&info, 0, sizeof(info));
  info.port = rtsp_port;
  info.codec_family = 1;
  info.user_data = &counters[0];
  long handle = IP_NET_DVR_RealPlayEx("127.0.0.1", "admin", "admin", &CountFrame, &info, 0);
  unsigned long deadline = GetTickCount() + 30000;
  while (counters[0].params == 0 && GetTickCount() < deadline) SleepMs(20);
  IP_NET_DVR_StartRecord(handle, lib_file.c_str(), 3600, 0);
  bool ready = WaitAll(counters, 1);
  // ffmpeg writes once it has probed the stream (5 s by default).
  while (ready && FileBytes(ff_file) < 100000 && GetTickCount() < deadline + 30000) SleepMs(50);
  if (!ready || FileBytes(ff_file) < 100000) state.SkipWithError("recordings did not start");

  // Both have settled (buffers grown, files under way) before the window.
  SleepMs(5000);
  const int seconds = 40;
  double lib0 = benchsupport::CpuSeconds(), ff0 = ProcessCpuSeconds(ffmpeg.pid);
  long video0 = counters[0].video;
  unsigned long t0 = GetTickCount();
  for (auto _ : state) SleepMs(seconds * 1000);
  double wall = static_cast<double>(GetTickCount() - t0) / 1000.0;
  double lib = benchsupport::CpuSeconds() - lib0, ff = ProcessCpuSeconds(ffmpeg.pid) - ff0;
  long video = counters[0].video - video0;
  IP_NET_DVR_StopRealPlay(handle);
  ffmpeg.Stop();
  IP_NET_DVR_SetStatusEventCallBack(nullptr, nullptr);
  RemoveDir(dir);
  state.counters["library_cpu_pct"] = 100.0 * lib / wall;
  state.counters["ffmpeg_cpu_pct"] = 100.0 * ff / wall;
  state.counters["ffmpeg_over_library"] = lib > 0 ? ff / lib : 0;
  state.counters["library_fps"] = static_cast<double>(video) / wall;
}
BENCHMARK(BM_RecordBesideFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
