#pragma once
// The error texts of the relay connection commands, as the session window receives them.
#include <string_view>

namespace nookling {

inline constexpr std::string_view kConnectTimedOut = "服务连接超时";
inline constexpr std::string_view kConnectFailed = "无法建立安全连接，请检查服务地址";
inline constexpr std::string_view kConnectionReplaced = "连接已更换";
inline constexpr std::string_view kNetworkError = "NETWORK_ERROR";
inline constexpr std::string_view kLoginSendFailed = "身份发送失败";
inline constexpr std::string_view kMessageTooLong = "消息太长";
inline constexpr std::string_view kDisconnected = "连接已断开";
inline constexpr std::string_view kQueueFullOrClosed = "发送队列已满或已断开";

}  // namespace nookling
