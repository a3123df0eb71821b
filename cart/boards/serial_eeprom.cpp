/*
 * A bit-level model of the X24C01/X24C02 two-wire protocol, driven only through eeprom_update,
 * which compares new SCL and SDA levels with the previous ones. An SDA change while SCL is high is
 * a start or stop; a rising SCL edge samples a bit; a falling edge drives the device's pull for an
 * acknowledge or for the next data bit. Written bytes wait in a 4-byte page buffer and land
 * kEepromWriteCycles after the stop, and the bus is ignored until they do. next_state holds where
 * the device goes once the acknowledge ends.
 */
#include "cart/boards/serial_eeprom.h"

#include <cstring>

namespace tw {

namespace {

enum EepromState : u8 {
  kIdle = 0,
  kDeviceByte = 1,
  kWordAddress = 2,
  kDataWrite = 3,
  kAcknowledge = 4,
  kReadData = 5,
  kMasterAcknowledge = 6,
};

constexpr u8 kX24c02DeviceAddress = 0x50;

bool is_x24c01(const EepromRecord& e) { return e.size == 128; }

// pull means holding SDA low, so a 0 data bit gives pull 1.
u8 pull_for_bit(const EepromRecord& e, u8 bit) { return ((e.data[e.address] >> bit) & 1) ? 0 : 1; }

void land_write(EepromRecord& e) {
  for (u8 i = 0; i < 4; ++i)
    if (e.valid_mask & (1u << i)) e.data[(e.page_base + i) % e.size] = e.page_buffer[i];
  e.valid_mask = 0;
  e.write_time = 0;
}

void start_condition(EepromRecord& e) {
  e.state = kDeviceByte;
  e.bit_count = 0;
  e.shift = 0;
  e.valid_mask = 0;
  e.ack_phase = 0;
}

void stop_condition(EepromRecord& e, u64 now) {
  e.state = kIdle;
  // A write timer starts only if some data byte arrived; a read leaves write_time at 0.
  if (e.valid_mask) e.write_time = now + kEepromWriteCycles;
}

// The 128-byte device takes the word address in its first byte; the 256-byte one answers only
// to its device address and takes the word address in a byte of its own.
void receive_device_byte(EepromRecord& e, u8 byte) {
  const bool read = (byte & 1) != 0;
  if (is_x24c01(e)) {
    // Example: on the 128-byte device, byte 0xA1 sets address 0x50 and starts a read.
    e.address = u8(byte >> 1);
    e.next_state = read ? kReadData : kDataWrite;
  } else if ((byte >> 1) == kX24c02DeviceAddress) {
    e.next_state = read ? kReadData : kWordAddress;
  } else {
    e.next_state = kIdle;
  }
}

// Data bytes collect in the page buffer; the address stays within its 4-byte page.
void receive_data_byte(EepromRecord& e, u8 byte) {
  const u8 slot = e.address & 3;
  e.page_buffer[slot] = byte;
  e.valid_mask = u8(e.valid_mask | (1u << slot));
  e.page_base = e.address & 0xFC;
  // Only the low two bits advance: address 0x07 moves on to 0x04.
  e.address = u8((e.address & 0xFC) | ((e.address + 1) & 3));
  e.next_state = kDataWrite;
}

void receive_byte(EepromRecord& e) {
  switch (e.state) {
    case kDeviceByte: receive_device_byte(e, e.shift); break;
    case kWordAddress:
      e.address = u8(e.shift % e.size);
      e.next_state = kDataWrite;
      break;
    default: receive_data_byte(e, e.shift); break;
  }
  e.state = kAcknowledge;
  e.ack_phase = 0;
}

void scl_rising(EepromRecord& e, u8 sda) {
  switch (e.state) {
    case kDeviceByte:
    case kWordAddress:
    case kDataWrite:
      e.shift = u8((e.shift << 1) | sda);
      if (++e.bit_count == 8) receive_byte(e);
      break;
    // During a read the rising edge only counts bits; the falling edge drives them.
    case kReadData: ++e.bit_count; break;
    case kMasterAcknowledge:
      // SDA high at the master's acknowledge ends the read.
      e.next_state = sda ? kIdle : kReadData;
      e.ack_phase = 1;
      break;
    case kAcknowledge:
      // ack_phase: 0 until the falling edge drives the acknowledge, 1 while it is held, 2 once SCL
      // has risen; the next falling edge leaves the acknowledge.
      if (e.ack_phase == 1) e.ack_phase = 2;
      break;
    default: break;
  }
}

void enter_next_state(EepromRecord& e) {
  e.state = e.next_state;
  e.bit_count = 0;
  e.ack_phase = 0;
  e.pull = e.state == kReadData ? pull_for_bit(e, 7) : 0;
}

void scl_falling(EepromRecord& e) {
  switch (e.state) {
    case kAcknowledge:
      if (e.ack_phase == 0) {
        // No acknowledge when the device byte named another device.
        e.pull = e.next_state != kIdle;
        e.ack_phase = 1;
      } else if (e.ack_phase == 2) {
        enter_next_state(e);
      }
      break;
    case kReadData:
      if (e.bit_count < 8) {
        e.pull = pull_for_bit(e, u8(7 - e.bit_count));
        break;
      }
      e.state = kMasterAcknowledge;
      // After eight bits the read address moves on across the whole array, not only within the
      // page.
      e.address = u8((e.address + 1) % e.size);
      e.pull = 0;
      e.ack_phase = 0;
      break;
    case kMasterAcknowledge:
      if (e.ack_phase) enter_next_state(e);
      break;
    default: break;
  }
}

}  // namespace

void eeprom_reset_lines(EepromRecord& e) {
  eeprom_finish_write(e);
  e.pull = e.state = e.next_state = e.bit_count = e.shift = e.address = 0;
  std::memset(e.page_buffer, 0, sizeof e.page_buffer);
  e.valid_mask = e.page_base = e.ack_phase = 0;
  e.write_time = 0;
  // An absent device keeps a record of zeros.
  e.scl = e.sda = e.size != 0;
}

void eeprom_update(EepromRecord& e, u8 scl, u8 sda, u64 now) {
  if (e.size == 0) return;
  eeprom_land_due_write(e, now);
  if (e.write_time == 0) {
    // A level change the device caused itself by pulling SDA is not taken as a start or stop.
    if (scl && e.scl && sda != e.sda && !e.pull) {
      if (sda)
        stop_condition(e, now);
      else
        start_condition(e);
    } else if (scl && !e.scl) {
      scl_rising(e, sda);
    } else if (!scl && e.scl) {
      scl_falling(e);
    }
  }
  e.scl = scl;
  e.sda = sda;
}

void eeprom_land_due_write(EepromRecord& e, u64 now) {
  if (e.write_time != 0 && now >= e.write_time) land_write(e);
}

void eeprom_finish_write(EepromRecord& e) {
  if (e.write_time != 0 && e.size != 0) land_write(e);
}

void complete_cartridge_eeprom_writes() {
  eeprom_finish_write(cart.eeprom_main);
  eeprom_finish_write(cart.eeprom_second);
}

}  // namespace tw
