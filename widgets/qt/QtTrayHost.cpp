/*
 * Adapts a QSystemTrayIcon to the TrayHost interface. Add, Modify and Remove push the decoded
 * picture and tip through Apply and keep an added flag, which each return value combines with tray
 * availability. Decode keeps a small cache of decoded pictures keyed by icon Id. Desktop
 * activations reach Activated through the connected signal, and Activated passes two button
 * messages to the stored handler. MakeQtTrayBar builds the component from a host, a Qt timer and
 * an optional owner adapter.
 */
#include "widgets/qt/QtTrayHost.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>

#include "widgets/qt/QtIntervalTimer.h"
#include "widgets/qt/QtTrayOwnerWindow.h"

namespace olv {
namespace {

// Upper bound on cached decoded icons; once reached, the oldest entry is dropped before a new one
// is stored.
constexpr std::size_t kDecodedKept = 32;

}  // namespace

// The tray icon is parented to the host, so Qt deletes it together with the host.
QtTrayHost::QtTrayHost() : tray_(new QSystemTrayIcon(this)) {
  connect(tray_, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) { Activated(reason); });
}

QtTrayHost::~QtTrayHost() { tray_->hide(); }

bool QtTrayHost::Available() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

QIcon QtTrayHost::Decode(const TIcon& icon) {
  if (icon.Empty()) {
    // An icon in the area needs a picture; an empty one shows as a transparent square.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    return QIcon(blank);
  }
  for (const auto& entry : decoded_)
    if (entry.first.Id() == icon.Id()) return entry.second;
  QPixmap pixmap;
  const auto& bytes = icon.Data();
  pixmap.loadFromData(bytes.data(), static_cast<uint>(bytes.size()));
  QIcon result(pixmap);
  // Erases the front entry, the one decoded longest ago; lookups do not reorder entries, so a
  // cache hit does not keep an entry any longer.
  if (decoded_.size() >= kDecodedKept) decoded_.erase(decoded_.begin());
  decoded_.emplace_back(icon, result);
  return result;
}

void QtTrayHost::Apply(const TrayIconData& data) {
  tray_->setIcon(Decode(data.icon));
  tray_->setToolTip(QString::fromStdString(data.tip));
}

bool QtTrayHost::Add(const TrayIconData& data) {
  Apply(data);
  // Shown even without a tray: Qt puts the icon in when a tray appears later.
  tray_->show();
  added_ = true;
  return Available();
}

bool QtTrayHost::Remove() {
  // True only if the icon had been added and a tray exists now; the icon is hidden in either case.
  const bool was = added_ && Available();
  tray_->hide();
  added_ = false;
  return was;
}

bool QtTrayHost::Modify(const TrayIconData& data) {
  Apply(data);
  return added_ && Available();
}

bool QtTrayHost::CursorPos(int& x, int& y) const {
  const QPoint p = QCursor::pos();
  x = p.x();
  y = p.y();
  return true;
}

TShiftState QtTrayHost::KeyboardShift() const {
  const Qt::KeyboardModifiers keys = QGuiApplication::queryKeyboardModifiers();
  // Each modifier sets its own bit, so Ctrl+Shift gives ssShift | ssCtrl.
  TShiftState shift = 0;
  if (keys & Qt::ShiftModifier) shift |= ssShift;
  if (keys & Qt::ControlModifier) shift |= ssCtrl;
  if (keys & Qt::AltModifier) shift |= ssAlt;
  return shift;
}

void QtTrayHost::Activated(QSystemTrayIcon::ActivationReason reason) {
  int messages[2] = {0, 0};
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      messages[0] = tmLButtonDown, messages[1] = tmLButtonUp;
      break;
    case QSystemTrayIcon::DoubleClick:
      messages[0] = tmLButtonDblClk, messages[1] = tmLButtonUp;
      break;
    case QSystemTrayIcon::Context:
      messages[0] = tmRButtonDown, messages[1] = tmRButtonUp;
      break;
    case QSystemTrayIcon::MiddleClick:
      messages[0] = tmMButtonDown, messages[1] = tmMButtonUp;
      break;
    default:
      return;
  }
  // A handler may end the component, and this host with it: then the second message is not sent.
  const QPointer<QtTrayHost> alive(this);
  for (int message : messages) {
    if (!alive || !handler_) return;
    // The handler is copied before the call, so a handler that replaces or clears handler_ while
    // it runs does not destroy the function being executed.
    const MessageHandler handler = handler_;
    handler(message);
  }
}

std::unique_ptr<TTrayBar> MakeQtTrayBar(QWidget* owner, std::unique_ptr<TrayHost> host) {
  std::unique_ptr<TrayOwnerWindow> window;
  if (owner) window = std::make_unique<QtTrayOwnerWindow>(owner);
  // A null host is replaced by the Qt host, and a null owner leaves the window adapter null.
  if (!host) host = std::make_unique<QtTrayHost>();
  return std::make_unique<TTrayBar>(std::move(host), std::make_unique<QtIntervalTimer>(), std::move(window));
}

}  // namespace olv
