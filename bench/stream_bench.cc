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
// emulator stream, 5 s after both files are under way, over eight rounds of
// 6 s; both sides' CPU time is the run time the scheduler counted for their
// threads (/proc/PID/task/*/schedstat, in nanoseconds), read at the same
// moments. Its figures:
//   library_cpu_pct, ffmpeg_cpu_pct  over all rounds, in % of a core
//   ratio_median                     the median round's library / ffmpeg
//   ratio_min, ratio_max             the rounds' spread
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// CPU seconds of a process so far: the run time of its threads as the
// scheduler counts it, in nanoseconds (not in 10 ms ticks as in
// /proc/PID/stat, which is coarse beside a stream's few hundred
// milliseconds per round). -1 when unknown.
double ProcessCpuSeconds(pid_t pid) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%d/task", static_cast<int>(pid));
  DIR* dir = opendir(path);
  if (dir == nullptr) return -1;
  unsigned long long total = 0;
  bool any = false;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char file[128];
    snprintf(file, sizeof(file), "%s/%.20s/schedstat", path, entry->d_name);
    FILE* f = fopen(file, "r");
    if (f == nullptr) continue;  // a thread that has just ended
    unsigned long long ns = 0;
    if (fscanf(f, "%llu", &ns) == 1) {
      total += ns;
      any = true;
    }
    fclose(f);
  }
  closedir(dir);
  return any ? static_cast<double>(total) / 1e9 : -1;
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
// an AVI file by ffmpeg, measured side by side in rounds. Each side costs
// about 1 % of a core, which the machine's other work moves by a third
// either way; the median of the rounds' ratios is less moved by a burst of
// it than one long window.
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
  const int kRounds = 8;
  const int kRoundSeconds = 6;
  const pid_t self = getpid();
  std::vector<double> ratios;
  double lib_total = 0, ff_total = 0;
  long video0 = counters[0].video;
  unsigned long t0 = GetTickCount();
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      double lib0 = ProcessCpuSeconds(self), ff0 = ProcessCpuSeconds(ffmpeg.pid);
      SleepMs(kRoundSeconds * 1000);
      double lib = ProcessCpuSeconds(self) - lib0, ff = ProcessCpuSeconds(ffmpeg.pid) - ff0;
      if (lib0 < 0 || ff0 < 0 || lib < 0 || ff <= 0) continue;
      lib_total += lib;
      ff_total += ff;
      ratios.push_back(lib / ff);
    }
  }
  double wall = static_cast<double>(GetTickCount() - t0) / 1000.0;
  long video = counters[0].video - video0;
  IP_NET_DVR_StopRealPlay(handle);
  ffmpeg.Stop();
  IP_NET_DVR_SetStatusEventCallBack(nullptr, nullptr);
  RemoveDir(dir);
  if (ratios.empty()) {
    state.SkipWithError("no CPU time could be read");
    return;
  }
  std::sort(ratios.begin(), ratios.end());
  size_t n = ratios.size();
  double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
  state.counters["library_cpu_pct"] = 100.0 * lib_total / wall;
  state.counters["ffmpeg_cpu_pct"] = 100.0 * ff_total / wall;
  state.counters["ratio_median"] = median;
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
  state.counters["rounds"] = static_cast<double>(n);
  state.counters["library_fps"] = static_cast<double>(video) / wall;
}
BENCHMARK(BM_RecordBesideFfmpeg)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
