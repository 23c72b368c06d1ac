/*
 * TovrikSettings: the settings dialog of the title screen. It chooses the course,
 * the study mode, random order and the question count, checks the choice and saves
 * it through TypingData; the audio volumes are written back unchanged.
 */
(function () {
  'use strict';

  const STUDY_HELP = Object.freeze({
    memorize: 'お題のすぐ下に解説。正答後は次のお題へ。',
    question: '正答後に解説。Enterで次のお題へ。',
  });
  const SAVE_FAILED = '設定を保存できませんでした。';
  const STUDY_MODE_ERROR = '学習モードは「出題」または「解説」を選択してください。';
  const CONTROL_IDS = Object.freeze([
    'settings_course',
    'settings_study_mode',
    'settings_random',
    'settings_count',
    'settings_save',
    'settings_cancel',
  ]);

  function lessonCount(entry) {
    return entry && entry.course && Array.isArray(entry.course.lessons)
      ? entry.course.lessons.length
      : 0;
  }

  function courseLabel(entry) {
    const title = String(entry.course.title);
    const suffix = lessonCount(entry) + '問';
    return title.endsWith(suffix) ? title : title + '（' + suffix + '）';
  }

  // Digits only, leading zeros allowed, from 1 to the course's lesson count.
  function isValidCount(text, total) {
    if (!/^[0-9]+$/.test(text)) return false;
    const value = Number(text);
    return value >= 1 && value <= total;
  }

  function isWholeAboveZero(value) {
    return Number.isInteger(value) && value > 0;
  }

  // A press and its click both have to land on the veil, outside the dialog's box.
  function outsideBox(dialog, event) {
    const box = dialog.getBoundingClientRect();
    return (
      event.clientX < box.left ||
      event.clientX >= box.right ||
      event.clientY < box.top ||
      event.clientY >= box.bottom
    );
  }

  const TovrikSettings = {
    app: null,
    saving: false,

    init(app) {
      this.app = app;
      const dialog = byId('typing_settings_dialog');
      const openButton = byId('typing_settings_open');
      if (!dialog || !openButton || typeof dialog.showModal !== 'function') return;

      openButton.addEventListener('click', () => this.open());

      let armed = false;
      dialog.addEventListener('pointerdown', (event) => {
        armed = event.button === 0 && event.target === dialog && outsideBox(dialog, event);
      });
      dialog.addEventListener('pointercancel', () => {
        armed = false;
      });
      dialog.addEventListener('click', (event) => {
        const wasArmed = armed;
        armed = false;
        if (wasArmed && event.target === dialog && outsideBox(dialog, event) && dialog.open) {
          this.close('cancel');
        }
      });

      byId('settings_course').addEventListener('change', () => {
        const total = lessonCount(this.selected());
        const field = byId('settings_count');
        const value = field.value === '' ? NaN : Number(field.value);
        field.value = String(isWholeAboveZero(value) ? Math.min(value, total) : Math.min(10, total));
        this.preview();
      });
      byId('settings_study_mode').addEventListener('change', () => this.preview());
      byId('settings_random').addEventListener('change', () => this.preview());
      byId('settings_count').addEventListener('input', () => this.preview());
      byId('settings_cancel').addEventListener('click', () => this.close('cancel'));

      // Escape never closes the dialog by itself: a running save must not be cut off.
      dialog.addEventListener('keydown', (event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        if (!this.saving) this.close();
      });
      dialog.addEventListener('cancel', (event) => {
        event.preventDefault();
        if (!this.saving) this.close();
      });
      // The browser may still close the dialog on its own: Chromium gives up on a
      // prevented cancel after a few Escapes without user activation. A running save
      // keeps the dialog, so it opens again at once; otherwise the title screen must
      // not stay locked in the settings state.
      dialog.addEventListener('close', () => {
        if (!this.app || this.app.state !== 'settings') return;
        if (this.saving) dialog.showModal();
        else this.finishClose();
      });

      byId('typing_settings_form').addEventListener('submit', (event) => {
        event.preventDefault();
        this.save();
      });

      this.refresh();
    },

    selected() {
      const app = this.app;
      if (!app) return undefined;
      const file = byId('settings_course').value;
      return app.courses.find((entry) => entry.file === file);
    },

    open() {
      const app = this.app;
      if (!app || app.state !== 'title' || this.saving) return;
      app.sound(TypingAudio.effect('save'));

      const select = byId('settings_course');
      select.replaceChildren(
        ...app.courses.map((entry) => {
          const option = document.createElement('option');
          option.value = entry.file;
          option.textContent = courseLabel(entry);
          return option;
        })
      );

      const game = app.settings.game;
      select.value = game.courseFile;
      byId('settings_study_mode').value = game.studyMode || 'memorize';
      byId('settings_random').checked = game.random;
      const entry = this.selected();
      byId('settings_count').value = String(
        entry ? Math.min(game.questionCount, lessonCount(entry)) : game.questionCount
      );
      byId('settings_error').textContent = '';

      app.state = 'settings';
      app.composing = false;
      TovrikView.disable();
      this.preview();

      byId('typing_settings_dialog').showModal();
      select.focus();
    },

    preview() {
      const entry = this.selected();
      if (!entry) return;
      const total = lessonCount(entry);
      const mode = byId('settings_study_mode').value;
      const random = byId('settings_random').checked;
      const field = byId('settings_count');

      byId('settings_study_info').textContent = STUDY_HELP[mode] || '';
      field.max = String(total);
      field.disabled = !random;
      byId('settings_course_info').textContent = '全' + total + '問';
      byId('settings_count_total').textContent = ' / ' + total + '問';

      let valid = isValidCount(field.value, total);
      if (!random && !valid) {
        const saved = this.app.settings.game.questionCount;
        field.value = String(isWholeAboveZero(saved) ? Math.min(saved, total) : Math.min(10, total));
        valid = true;
      }

      let text;
      if (!random) text = '全' + total + '問を順番に出題します。';
      else if (valid) text = '全' + total + '問から' + Number(field.value) + '問を重複なしで出題します。';
      else text = '1～' + total + '問の整数で指定してください。';
      byId('settings_selection_info').textContent = text;
    },

    busy(flag) {
      this.saving = flag;
      for (const id of CONTROL_IDS) byId(id).disabled = flag;
      if (!flag) this.preview();
      byId('settings_save').textContent = flag ? '保存中…' : '保存する';
    },

    async save() {
      const app = this.app;
      if (this.saving || !app || app.state !== 'settings') return;
      app.sound(TypingAudio.effect('settingsSave'));

      const entry = this.selected();
      const random = byId('settings_random').checked;
      const modeSelect = byId('settings_study_mode');
      const mode = modeSelect.value;
      const total = lessonCount(entry);
      const error = byId('settings_error');

      if (mode !== 'question' && mode !== 'memorize') {
        error.textContent = STUDY_MODE_ERROR;
        modeSelect.focus();
        return;
      }
      if (!random) this.preview();
      const field = byId('settings_count');
      if (!entry || !isValidCount(field.value, total)) {
        error.textContent = '出題数は1～' + (entry ? total : 1) + '問の整数で指定してください。';
        if (!field.disabled) field.focus();
        return;
      }

      const settings = {
        audio: Object.assign({}, app.settings.audio),
        game: {
          courseFile: entry.file,
          studyMode: mode,
          random,
          questionCount: Number(field.value),
        },
      };
      error.textContent = '';
      this.busy(true);
      try {
        await TypingData.saveSettings(settings);
      } catch (failure) {
        this.busy(false);
        error.textContent =
          failure && typeof failure.message === 'string' && failure.message !== ''
            ? failure.message
            : SAVE_FAILED;
        return;
      }
      // Whatever has happened meanwhile, a game must never lose its session to a
      // save that finishes under it.
      if (app.state !== 'settings') {
        this.busy(false);
        return;
      }
      app.settings = settings;
      app.course = entry.course;
      app.session = null;
      this.busy(false);
      this.close();
      this.refresh();
    },

    close(sound) {
      const dialog = byId('typing_settings_dialog');
      if (this.saving || !dialog || !dialog.open) return;
      if (sound) this.app.sound(TypingAudio.effect(sound));
      dialog.close();
      this.finishClose();
    },

    finishClose() {
      this.app.state = 'title';
      TovrikView.title(this.app.initialTime());
      this.refresh();
      byId('typing_settings_open').focus();
    },

    refresh() {
      const summary = byId('title_course_summary');
      const app = this.app;
      if (!summary || !app || !app.settings) return;
      const game = app.settings.game;
      const title = app.course ? app.course.title : game.courseFile;
      summary.textContent =
        title + ' / ' + (game.studyMode === 'question' ? '出題' : '解説') + ' / ' +
        (game.random ? 'ランダム ' + game.questionCount + '問' : '順番');
    },
  };

  window.TovrikSettings = TovrikSettings;
})();
